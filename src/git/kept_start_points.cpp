// The kept start points, most recently used first.
#include "git/kept_start_points.hpp"

#include <chrono>
#include <string>
#include <vector>

#include "git/commit_presence.hpp"
#include "git/recently_used.hpp"
#include "git/reference_stamps.hpp"

namespace fs = std::filesystem;

namespace morvik::git {
namespace {

// As many as the kept snapshots: the repositories a window, its jobs and agents move between.
constexpr std::size_t kept_repositories = 16;

struct KeptStartPoints {
    std::vector<FileStamp> stamps;
    std::shared_ptr<const LogStartPoints> start;
};

RecentlyUsed<KeptStartPoints>& kept() {
    static RecentlyUsed<KeptStartPoints> store("kept start points", kept_repositories);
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

Result<std::shared_ptr<const LogStartPoints>> kept_log_start_points(git_repository* repo,
                                                                    const CommitGraph* graph) {
    std::string git_folder = git_repository_path(repo);
    // Stamped before reading: a change while the references are read must not be kept as unchanged.
    auto taken = std::chrono::system_clock::now();
    auto plan = references_plan(repo);
    auto stamps = take_stamps(plan);
    // A prune deletes loose objects without touching a stamped file: the kept start points hold
    // while every commit they push is there.
    if (auto found = kept().find(git_folder);
        found && found->stamps == stamps && commits_present(repo, graph, found->start->pushes))
        return found->start;
    auto read = log_start_points(repo, graph);
    if (!read) return std::unexpected(read.error());
    auto start = std::make_shared<const LogStartPoints>(std::move(*read));
    if (!start->objects_missing && stamps_are_settled(stamps, taken) && take_stamps(plan) == stamps)
        kept().keep(std::move(git_folder), {std::move(stamps), start});
    return start;
}

void forget_kept_start_points() {
    kept().clear();
}

}  // namespace morvik::git
