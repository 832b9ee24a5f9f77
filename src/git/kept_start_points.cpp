// The kept start points, most recently used first.
#include "git/kept_start_points.hpp"

#include <algorithm>
#include <chrono>
#include <list>
#include <string>
#include <vector>

#include "core/locked.hpp"
#include "git/reference_stamps.hpp"

namespace fs = std::filesystem;

namespace morvik::git {
namespace {

// As many as the kept snapshots: the repositories a window, its jobs and agents move between.
constexpr std::size_t kept_repositories = 16;

struct KeptStartPoints {
    std::string git_folder;
    std::vector<FileStamp> stamps;
    std::shared_ptr<const LogStartPoints> start;
};

Locked<std::list<KeptStartPoints>>& kept() {
    static Locked<std::list<KeptStartPoints>> store("kept start points");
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

std::shared_ptr<const LogStartPoints> find_kept(const std::string& git_folder,
                                                const std::vector<FileStamp>& stamps) {
    auto store = kept().lock();
    if (!store) return nullptr;
    auto at = std::find_if((*store)->begin(), (*store)->end(),
                           [&](const auto& k) { return k.git_folder == git_folder; });
    if (at == (*store)->end() || at->stamps != stamps) return nullptr;
    (*store)->splice((*store)->begin(), **store, at);
    return at->start;
}

void keep(std::string git_folder, std::vector<FileStamp> stamps, std::shared_ptr<const LogStartPoints> start) {
    auto store = kept().lock();
    if (!store) return;
    std::erase_if(**store, [&](const auto& k) { return k.git_folder == git_folder; });
    (*store)->push_front({std::move(git_folder), std::move(stamps), std::move(start)});
    if ((*store)->size() > kept_repositories) (*store)->pop_back();
}

}  // namespace

Result<std::shared_ptr<const LogStartPoints>> kept_log_start_points(git_repository* repo,
                                                                    const CommitGraph* graph) {
    std::string git_folder = git_repository_path(repo);
    // Stamped before reading: a change while the references are read must not be kept as unchanged.
    auto taken = std::chrono::system_clock::now();
    auto plan = references_plan(repo);
    auto stamps = take_stamps(plan);
    if (auto found = find_kept(git_folder, stamps)) return found;
    auto read = log_start_points(repo, graph);
    if (!read) return std::unexpected(read.error());
    auto start = std::make_shared<const LogStartPoints>(std::move(*read));
    if (!start->objects_missing && stamps_are_settled(stamps, taken) && take_stamps(plan) == stamps)
        keep(std::move(git_folder), std::move(stamps), start);
    return start;
}

void forget_kept_start_points() {
    if (auto store = kept().lock()) (*store)->clear();
}

}  // namespace morvik::git
