// The stash's untracked files that something in the work tree stands in the way of.
#include "git/stashes/stash_untracked_clash.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>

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

// Something is at the path, or one of its folders is not a folder (links are not followed).
bool is_in_the_way(const fs::path& work, const std::string& relative) {
    struct stat info;
    fs::path at = work;
    for (const auto& part : fs::path(relative)) {
        at /= part;
        if (::lstat(at.c_str(), &info) != 0) return false;
        if (!S_ISDIR(info.st_mode)) return true;
    }
    return true;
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
    std::erase_if(files.paths, [&](const std::string& path) { return !is_in_the_way(work, path); });
    std::sort(files.paths.begin(), files.paths.end());
    return files.paths;
}

std::string already_exists_text(const std::vector<std::string>& paths) {
    if (paths.size() == 1) return fmt::format("{} already exists, no checkout", paths.front());
    return fmt::format("{} already exist, no checkout", fmt::join(paths, ", "));
}

}  // namespace morvik::git
