/*
 * Works out which paths applying a stash can write by comparing trees, without reading the work
 * tree or the index. It first requires HEAD's tree to equal that of the stash's first parent, and
 * otherwise answers none. The paths then come from the diff between that base and the stash's own
 * tree, joined by the files of the third parent when there is one.
 */
#include "git/stash_apply_paths.hpp"

#include <algorithm>

#include "git/git_error.hpp"
#include "git/handles.hpp"

namespace morvik::git {
namespace {

// The root passed by the walk is empty at the top and ends in a slash below it, so "src/" and
// "a.txt" join to "src/a.txt". Folders add no path of their own; returning 0 lets the walk go down
// into them.
int collect_file(const char* root, const git_tree_entry* entry, void* payload) {
    if (git_tree_entry_type(entry) != GIT_OBJECT_TREE)
        static_cast<std::vector<std::string>*>(payload)->push_back(std::string{root} +
                                                                   git_tree_entry_name(entry));
    return 0;
}

// Parents count from 0: in a stash 0 is the base commit, 1 the index and 2 the untracked files.
Result<Tree> parent_tree(const git_commit* commit, unsigned n) {
    git_commit* raw = nullptr;
    if (int rc = git_commit_parent(&raw, commit, n); rc < 0) return fail(take_git_error(rc).message);
    Commit parent{raw};
    git_tree* tree = nullptr;
    if (int rc = git_commit_tree(&tree, parent.get()); rc < 0) return fail(take_git_error(rc).message);
    return Tree{tree};
}

Result<git_oid> head_tree_id(git_repository* repo) {
    git_object* raw = nullptr;
    if (int rc = git_revparse_single(&raw, repo, "HEAD^{tree}"); rc < 0) return fail(take_git_error(rc).message);
    Object tree{raw};
    return *git_object_id(tree.get());
}

}  // namespace

Result<std::optional<std::vector<std::string>>> stash_apply_paths(git_repository* repo, const git_oid& stash) {
    git_commit* raw = nullptr;
    if (int rc = git_commit_lookup(&raw, repo, &stash); rc < 0) return fail(take_git_error(rc).message);
    Commit commit{raw};
    auto base = parent_tree(commit.get(), 0);
    if (!base) return fail(base.error());
    auto head = head_tree_id(repo);
    if (!head) return fail(head.error());
    // Trees are compared, not commits, so another commit with the same content still passes. The
    // empty optional means any path may change, unlike an empty list, which means none do.
    if (!git_oid_equal(&*head, git_tree_id(base->get()))) return std::optional<std::vector<std::string>>{};
    git_tree* raw_work = nullptr;
    if (int rc = git_commit_tree(&raw_work, commit.get()); rc < 0) return fail(take_git_error(rc).message);
    Tree work{raw_work};
    git_diff* raw_diff = nullptr;
    if (int rc = git_diff_tree_to_tree(&raw_diff, repo, base->get(), work.get(), nullptr); rc < 0)
        return fail(take_git_error(rc).message);
    Diff diff{raw_diff};
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
        // Both sides are taken, so a changed file is listed twice until the duplicates go below.
        for (const char* path : {delta->old_file.path, delta->new_file.path})
            if (path) paths.emplace_back(path);
    }
    if (git_commit_parentcount(commit.get()) >= 3) {
        auto untracked = parent_tree(commit.get(), 2);
        if (!untracked) return fail(untracked.error());
        if (int rc = git_tree_walk(untracked->get(), GIT_TREEWALK_PRE, collect_file, &paths); rc < 0)
            return fail(take_git_error(rc).message);
    }
    // std::unique drops only neighbouring duplicates, hence the sort first: b, a, b becomes a, b.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return std::optional{std::move(paths)};
}

}  // namespace morvik::git
