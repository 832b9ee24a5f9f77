// The stash's untracked files that something in the work tree stands in the way of.
#include "git/stashes/stash_untracked_clash.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

struct TreeFiles {
    std::vector<std::string> paths;
};

int collect_file(const char* root, const git_tree_entry* entry, void* payload) {
    if (git_tree_entry_type(entry) != GIT_OBJECT_TREE)
        static_cast<TreeFiles*>(payload)->paths.push_back(std::string{root} + git_tree_entry_name(entry));
    return 0;
}

// The tracked paths the stash's work takes away from its base (deleted, or another kind now):
// what stands there goes before the untracked files are written, as git stash apply has it.
Result<std::set<std::string>> paths_the_work_removes(git_repository* repo, git_commit* stash) {
    git_commit* raw_base = nullptr;
    if (int rc = git_commit_parent(&raw_base, stash, 0); rc < 0) return fail(take_git_error(rc).message);
    Commit base{raw_base};
    git_tree* raw_base_tree = nullptr;
    if (int rc = git_commit_tree(&raw_base_tree, base.get()); rc < 0) return fail(take_git_error(rc).message);
    Tree base_tree{raw_base_tree};
    git_tree* raw_tree = nullptr;
    if (int rc = git_commit_tree(&raw_tree, stash); rc < 0) return fail(take_git_error(rc).message);
    Tree tree{raw_tree};
    git_diff_options options;
    git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
    options.flags = GIT_DIFF_INCLUDE_TYPECHANGE;
    git_diff* raw = nullptr;
    if (int rc = git_diff_tree_to_tree(&raw, repo, base_tree.get(), tree.get(), &options); rc < 0)
        return fail(take_git_error(rc).message);
    Diff diff{raw};
    std::set<std::string> removed;
    for (std::size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
        if (delta->status == GIT_DELTA_DELETED || delta->status == GIT_DELTA_TYPECHANGE)
            removed.insert(delta->old_file.path);
    }
    return removed;
}

// Whether everything in the folder is a tracked file the stash's work removes; a submodule's
// folder stays, as git leaves it.
bool goes_whole(const fs::path& work, const std::string& folder, const std::set<std::string>& removed) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(work / folder, error)) {
        const std::string path = folder + "/" + entry.path().filename().string();
        const fs::file_status status = fs::symlink_status(entry.path(), error);
        if (fs::is_directory(status) ? !goes_whole(work, path, removed) : !removed.contains(path))
            return false;
    }
    return !error;
}

// Something is at the path, or one of its folders is not a folder (links are not followed), that
// stays once the stash's work has removed what it removes.
bool is_in_the_way(const fs::path& work, const std::string& relative, const std::set<std::string>& removed) {
    struct stat info;
    std::string at;
    for (const auto& part : fs::path(relative)) {
        at += (at.empty() ? "" : "/") + part.string();
        if (::lstat((work / at).c_str(), &info) != 0) return false;
        if (!S_ISDIR(info.st_mode)) return !removed.contains(at);
    }
    return !goes_whole(work, relative, removed);
}

}  // namespace

Result<std::vector<std::string>> untracked_paths_in_the_way(git_repository* repo, const git_oid& stash,
                                                            const fs::path& work) {
    git_commit* raw = nullptr;
    if (int rc = git_commit_lookup(&raw, repo, &stash); rc < 0) return fail(take_git_error(rc).message);
    Commit commit{raw};
    if (git_commit_parentcount(commit.get()) < 3) return std::vector<std::string>{};
    git_commit* raw_untracked = nullptr;
    if (int rc = git_commit_parent(&raw_untracked, commit.get(), 2); rc < 0)
        return fail(take_git_error(rc).message);
    Commit untracked{raw_untracked};
    git_tree* raw_tree = nullptr;
    if (int rc = git_commit_tree(&raw_tree, untracked.get()); rc < 0) return fail(take_git_error(rc).message);
    Tree tree{raw_tree};
    TreeFiles files;
    if (int rc = git_tree_walk(tree.get(), GIT_TREEWALK_PRE, collect_file, &files); rc < 0)
        return fail(take_git_error(rc).message);
    auto removed = paths_the_work_removes(repo, commit.get());
    if (!removed) return fail(removed.error());
    std::erase_if(files.paths, [&](const std::string& path) { return !is_in_the_way(work, path, *removed); });
    std::sort(files.paths.begin(), files.paths.end());
    return files.paths;
}

std::string already_exists_text(const std::vector<std::string>& paths) {
    if (paths.size() == 1) return fmt::format("{} already exists, no checkout", paths.front());
    return fmt::format("{} already exist, no checkout", fmt::join(paths, ", "));
}

}  // namespace morvik::git
