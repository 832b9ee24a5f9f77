// The cached snapshots, most recently used first, and the snapshot of a path answered from them
// while the files it was read from stand still.
#include "git/snapshot/snapshot_cache.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "git/base/file_stamp.hpp"
#include "git/base/oid_text.hpp"
#include "git/cache/irregular_reference_files.hpp"
#include "git/cache/recently_used.hpp"
#include "git/commits/commit_presence.hpp"
#include "git/history/start_point_cache.hpp"
#include "git/opening/generated_config.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

// Enough for the repositories a window, its jobs and agents move between.
constexpr std::size_t cached_repositories = 16;

struct CachedSnapshot {
    StampPlan plan;
    std::vector<FileStamp> stamps;
    std::optional<GeneratedFiles> generated;  // the generated files attached when it was read
    std::shared_ptr<const RepoSnapshot> snapshot;
};

RecentlyUsed<CachedSnapshot>& cache() {
    static RecentlyUsed<CachedSnapshot> store("cached snapshots", cached_repositories);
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

std::optional<RepoSnapshot> cached_snapshot(const std::string& path, const RepoRemoteChecks* checks) {
    std::optional<CachedSnapshot> found = cache().find(path);
    if (!found) return std::nullopt;
    // Stamped outside the lock: other repositories' snapshots need not wait for this one's files.
    if (take_stamps(found->plan) != found->stamps) return std::nullopt;
    if (generated_files_for(found->plan.config_folder) != found->generated) return std::nullopt;
    return with_checks(*found->snapshot, checks);
}

void cache_snapshot(const std::string& path, StampPlan plan, std::vector<FileStamp> stamps,
                    std::chrono::system_clock::time_point taken, const RepoSnapshot& snapshot) {
    if (!stamps_are_settled(stamps, taken) || take_stamps(plan) != stamps) return;
    auto generated = generated_files_for(plan.config_folder);
    cache().keep(path, CachedSnapshot{std::move(plan), std::move(stamps), std::move(generated),
                                      std::make_shared<const RepoSnapshot>(snapshot)});
}

void forget_cached_snapshots() {
    cache().clear();
}

namespace {

// Adds to the stamps the loose objects of the commits the references name, so that a prune of
// one is seen; false when one of them is not there (a snapshot without it changes once it comes).
// The packed ones go only with their pack, whose folder is stamped already.
bool stamp_named_commits(git_repository* repo, StampPlan& plan, std::vector<FileStamp>& stamps) {
    auto start = cached_log_start_points(repo);
    if (!start || (*start)->objects_missing) return false;
    std::vector<git_oid> commits = (*start)->pushes;
    std::sort(commits.begin(), commits.end(),
              [](const git_oid& a, const git_oid& b) { return git_oid_cmp(&a, &b) < 0; });
    commits.erase(std::unique(commits.begin(), commits.end(),
                              [](const git_oid& a, const git_oid& b) { return git_oid_equal(&a, &b); }),
                  commits.end());
    std::filesystem::path objects = std::filesystem::path(git_repository_commondir(repo)) / "objects";
    std::vector<git_oid> not_loose;
    for (const git_oid& commit : commits) {
        std::string hex = oid_text(commit);
        FileStamp stamp = presence_stamp_of(objects / hex.substr(0, 2) / hex.substr(2));
        if (!stamp.exists) {
            not_loose.push_back(commit);
            continue;
        }
        plan.named_objects.push_back(stamp.path);
        stamps.push_back(std::move(stamp));
    }
    // Asked after the stamps were taken: one deleted meanwhile is missing here.
    return commits_present(repo, nullptr, not_loose);
}

}  // namespace

Result<RepoSnapshot> snapshot_repository(const std::string& path, const RepoRemoteChecks* checks) {
    if (auto cached = cached_snapshot(path, checks)) return std::move(*cached);
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    // Stamped before reading: a change while the snapshot is read must not be cached as unchanged.
    auto taken = std::chrono::system_clock::now();
    auto plan = stamp_plan_of(repo->get(), path);
    auto stamps = take_stamps(plan);
    if (auto irregular = first_irregular_reference_file(plan, stamps))
        return fail(fmt::format("could not open {}: {} is not a regular file", path, irregular->string()));
    bool met_unreadable = false;
    auto snapshot = build_repo_snapshot(repo->get(), path, checks, &met_unreadable);
    if (snapshot && !met_unreadable && stamp_named_commits(repo->get(), plan, stamps))
        cache_snapshot(path, std::move(plan), std::move(stamps), taken, *snapshot);
    return snapshot;
}

}  // namespace morvik::git
