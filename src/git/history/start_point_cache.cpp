// The cached start points, most recently used first.
#include "git/history/start_point_cache.hpp"

#include <chrono>
#include <string>
#include <vector>

#include "git/cache/recently_used.hpp"
#include "git/cache/reference_stamps.hpp"
#include "git/commits/commit_presence.hpp"

namespace fs = std::filesystem;

namespace morvik::git {
namespace {

// As many as the cached snapshots: the repositories a window, its jobs and agents move between.
constexpr std::size_t cached_repositories = 16;

struct CachedStartPoints {
    std::vector<FileStamp> stamps;
    std::shared_ptr<const LogStartPoints> start;
};

RecentlyUsed<CachedStartPoints>& cache() {
    static RecentlyUsed<CachedStartPoints> store("cached start points", cached_repositories);
    return store;
}

// The folders identified (another repository moved into the path is another one), the references
// of the repository and of its worktree, the pack folder, whose time moves with a new pack that may
// bring a commit a reference named before it arrived, and the alternates, which lend objects.
StampPlan references_plan(git_repository* repo) {
    fs::path git_folder = git_repository_path(repo);
    fs::path common = git_repository_commondir(repo);
    StampPlan plan;
    plan.leads = {git_folder, common};
    plan.files = {common / "packed-refs", common / "objects/pack", common / "objects/info/alternates"};
    plan.folders.push_back(common / "refs");
    if (git_folder != common) plan.folders.push_back(git_folder / "refs");
    return plan;
}

}  // namespace

Result<std::shared_ptr<const LogStartPoints>> cached_log_start_points(git_repository* repo,
                                                                      const CommitGraph* graph) {
    std::string git_folder = git_repository_path(repo);
    // Stamped before reading: a change while the references are read must not be cached as unchanged.
    auto taken = std::chrono::system_clock::now();
    auto plan = references_plan(repo);
    auto stamps = take_stamps(plan);
    // A prune deletes loose objects without touching a stamped file: the cached start points hold
    // while every commit they push is there.
    if (auto found = cache().find(git_folder);
        found && found->stamps == stamps && commits_present(repo, graph, found->start->pushes))
        return found->start;
    auto read = log_start_points(repo, graph);
    if (!read) return std::unexpected(read.error());
    auto start = std::make_shared<const LogStartPoints>(std::move(*read));
    if (!start->objects_missing && stamps_are_settled(stamps, taken) && take_stamps(plan) == stamps)
        cache().keep(std::move(git_folder), {std::move(stamps), start});
    return start;
}

void forget_cached_start_points() {
    cache().clear();
}

}  // namespace morvik::git
