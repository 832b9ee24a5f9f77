// First-parent diffs of commits.
#include "git/diffs/first_parent_diff.hpp"

#include "git/base/git_error.hpp"
#include "git/base/resolve_commit_id.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

// Compares a commit's tree with its first parent's, then lets libgit2 pair deleted and added files
// into renames. open_commit_diff goes from repository to commit to diff, each step needing the one
// before, and the first failure ends it. A raw pointer goes into its owning handle as soon as the
// call that filled it has succeeded, so a later error return releases it.
Result<Tree> tree_of(git_commit* commit) {
    git_tree* raw = nullptr;
    if (int rc = git_commit_tree(&raw, commit); rc < 0) return fail(take_git_error(rc).text());
    return Tree{raw};
}

// The first parent's tree, or none for a root commit.
Result<Tree> first_parent_tree(git_commit* commit) {
    // The empty handle gives libgit2 a null old tree, which it takes as an empty one: every file
    // of a root commit shows as added.
    if (git_commit_parentcount(commit) == 0) return Tree{};
    git_commit* raw = nullptr;
    if (int rc = git_commit_parent(&raw, commit, 0); rc < 0) return fail(take_git_error(rc).text());
    Commit parent{raw};
    // The tree is an object of its own and outlives `parent`, which is released on return.
    return tree_of(parent.get());
}

}  // namespace

Result<Diff> first_parent_diff(git_repository* repo, git_commit* commit) {
    auto new_tree = tree_of(commit);
    if (!new_tree) return std::unexpected(new_tree.error());
    auto old_tree = first_parent_tree(commit);
    if (!old_tree) return std::unexpected(old_tree.error());
    git_diff* raw = nullptr;
    if (int rc = git_diff_tree_to_tree(&raw, repo, old_tree->get(), new_tree->get(), nullptr); rc < 0)
        return fail(take_git_error(rc).text());
    Diff diff{raw};
    // Changes the diff in place, so delta indexes are only settled after this call.
    if (int rc = git_diff_find_similar(diff.get(), nullptr); rc < 0) return fail(take_git_error(rc).text());
    return diff;
}

Result<CommitDiff> open_commit_diff(const std::string& path, const std::string& id) {
    auto repo = open_repo_at(path);
    if (!repo) return std::unexpected(repo.error());
    auto commit = resolve_commit_id(repo->get(), id);
    if (!commit) return std::unexpected(commit.error());
    auto diff = first_parent_diff(repo->get(), commit->get());
    if (!diff) return std::unexpected(diff.error());
    return CommitDiff{std::move(*repo), std::move(*commit), std::move(*diff)};
}

}  // namespace morvik::git
