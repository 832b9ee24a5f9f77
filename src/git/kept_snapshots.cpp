// The kept snapshots, most recently used first.
#include "git/kept_snapshots.hpp"

#include <algorithm>
#include <list>
#include <memory>

#include "core/locked.hpp"
#include "git/generated_config.hpp"

namespace morvik::git {
namespace {

// Enough for the repositories a window, its jobs and agents move between.
constexpr std::size_t kept_repositories = 16;

struct KeptSnapshot {
    std::string path;
    StampPlan plan;
    std::vector<FileStamp> stamps;
    std::optional<GeneratedFiles> generated;  // the generated files attached when it was read
    std::shared_ptr<const RepoSnapshot> snapshot;
};

Locked<std::list<KeptSnapshot>>& kept() {
    static Locked<std::list<KeptSnapshot>> store("kept snapshots");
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
    std::optional<KeptSnapshot> found;
    {
        auto store = kept().lock();
        if (!store) return std::nullopt;
        auto at =
            std::find_if((*store)->begin(), (*store)->end(), [&](const auto& k) { return k.path == path; });
        if (at == (*store)->end()) return std::nullopt;
        (*store)->splice((*store)->begin(), **store, at);
        found = (*store)->front();
    }
    // Stamped outside the lock: other repositories' snapshots need not wait for this one's files.
    if (take_stamps(found->plan) != found->stamps) return std::nullopt;
    if (generated_files_for(found->plan.config_folder) != found->generated) return std::nullopt;
    return with_checks(*found->snapshot, checks);
}

void keep_snapshot(const std::string& path, StampPlan plan, std::vector<FileStamp> stamps,
                   std::chrono::system_clock::time_point taken, const RepoSnapshot& snapshot) {
    if (!stamps_are_settled(stamps, taken) || take_stamps(plan) != stamps) return;
    auto generated = generated_files_for(plan.config_folder);
    KeptSnapshot entry{path, std::move(plan), std::move(stamps), std::move(generated),
                       std::make_shared<const RepoSnapshot>(snapshot)};
    auto store = kept().lock();
    if (!store) return;
    std::erase_if(**store, [&](const auto& k) { return k.path == path; });
    (*store)->push_front(std::move(entry));
    if ((*store)->size() > kept_repositories) (*store)->pop_back();
}

void forget_kept_snapshots() {
    if (auto store = kept().lock()) (*store)->clear();
}

}  // namespace morvik::git
