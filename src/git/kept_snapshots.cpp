// The kept snapshots, most recently used first.
#include "git/kept_snapshots.hpp"

#include <memory>

#include "git/generated_config.hpp"
#include "git/recently_used.hpp"

namespace morvik::git {
namespace {

// Enough for the repositories a window, its jobs and agents move between.
constexpr std::size_t kept_repositories = 16;

struct KeptSnapshot {
    StampPlan plan;
    std::vector<FileStamp> stamps;
    std::optional<GeneratedFiles> generated;  // the generated files attached when it was read
    std::shared_ptr<const RepoSnapshot> snapshot;
};

RecentlyUsed<KeptSnapshot>& kept() {
    static RecentlyUsed<KeptSnapshot> store("kept snapshots", kept_repositories);
    return store;
}

// The parts of a snapshot the remote checks decide; none when a cell would be deleted on the
// server.
std::optional<RepoSnapshot> with_checks(RepoSnapshot snapshot, const RepoRemoteChecks* checks) {
    for (auto& remote : snapshot.remotes) remote.checked_at = checked_at_of(checks, remote.name);
    for (auto& row : snapshot.rows)
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            if (recorded_as_missing(checks, snapshot.remotes[i].name, row.cells[i])) return std::nullopt;
            row.cells[i].deleted_on_server = false;
        }
    for (auto& row : snapshot.tag_rows)
        for (std::size_t i = 0; i < row.cells.size(); ++i)
            row.cells[i] = tag_cell(row.name, row.commit, check_of(checks, snapshot.remotes[i].name));
    return snapshot;
}

}  // namespace

std::optional<RepoSnapshot> kept_snapshot(const std::string& path, const RepoRemoteChecks* checks) {
    std::optional<KeptSnapshot> found = kept().find(path);
    if (!found) return std::nullopt;
    // Stamped outside the lock: other repositories' snapshots need not wait for this one's files.
    if (take_stamps(found->plan) != found->stamps) return std::nullopt;
    if (generated_files_for(found->plan.config_folder) != found->generated) return std::nullopt;
    return with_checks(*found->snapshot, checks);
}

void keep_snapshot(const std::string& path, StampPlan plan, std::vector<FileStamp> stamps,
                   std::chrono::system_clock::time_point taken, const RepoSnapshot& snapshot) {
    if (!stamps_are_settled(stamps, taken) || take_stamps(plan) != stamps) return;
    auto generated = generated_files_for(plan.config_folder);
    kept().keep(path, KeptSnapshot{std::move(plan), std::move(stamps), std::move(generated),
                                   std::make_shared<const RepoSnapshot>(snapshot)});
}

void forget_kept_snapshots() {
    kept().clear();
}

}  // namespace morvik::git
