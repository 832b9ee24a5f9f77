// Checking a merge's sides before anything is merged.
#include "git/changes/merge_sides.hpp"

#include <fmt/format.h>

#include "git/base/git_error.hpp"
#include "git/base/read_head.hpp"
#include "git/references/branch_lookup.hpp"
#include "git/work_tree/worktree_branches.hpp"

namespace morvik::git {
namespace {

// Both failures, an unknown revision and one that leads to no commit, give the same text.
// libgit2's own error is cleared each time so that it cannot surface in a later, unrelated
// message.
Result<Commit> resolve_source(git_repository* repo, const std::string& source) {
    git_object* raw = nullptr;
    if (git_revparse_single(&raw, repo, source.c_str()) < 0) {
        git_error_clear();
        return fail(fmt::format("no such branch or commit: {}", source));
    }
    Object object{raw};
    git_object* peeled = nullptr;
    // Follows an annotated tag to the commit it names; a revision naming a tree or a blob fails
    // here. The peeled object is a separate one with its own owner, so freeing `object` leaves it
    // valid.
    if (git_object_peel(&peeled, object.get(), GIT_OBJECT_COMMIT) < 0) {
        git_error_clear();
        return fail(fmt::format("no such branch or commit: {}", source));
    }
    return Commit{reinterpret_cast<git_commit*>(peeled)};
}

}  // namespace

Result<MergeSides> prepare_merge(git_repository* repo, const std::string& path,
                                 const std::optional<std::string>& target, const std::string& source) {
    // Tested before anything is looked up, so an unfinished operation is reported ahead of a bad
    // branch or revision.
    if (git_repository_state(repo) != GIT_REPOSITORY_STATE_NONE)
        return fail("another operation (merge, rebase, …) is in progress");
    auto head = read_head(repo);
    if (!head) return std::unexpected(head.error());
    std::string name;
    if (target)
        name = *target;
    else if (head->branch)
        name = *head->branch;
    else
        return fail("HEAD is detached: check out the branch to merge into first");

    auto looked_up = lookup_branch(repo, name);
    if (!looked_up) return fail(looked_up.error());
    Reference branch = std::move(*looked_up);
    MergeSides sides;
    sides.target = name;
    // Compares the branch itself with HEAD, so naming HEAD's branch explicitly gives the same
    // result as giving no target: "main" while HEAD is on main sets this to true.
    sides.target_is_head = git_branch_is_head(branch.get()) == 1;
    if (sides.target_is_head) {
        // Takes the commit out of `head`, which must not be asked for it after this.
        sides.target_commit = std::move(head->commit);
    } else {
        // Moving a branch that another worktree has checked out would leave that worktree's files
        // and index behind its HEAD. HEAD's own branch skips this lookup.
        auto in_worktrees = git::branches_in_other_worktrees(path);
        if (auto there = in_worktrees.find(name); there != in_worktrees.end())
            return fail(
                fmt::format("{} is checked out in another worktree, {}: merge there", name, there->second));
        auto commit = branch_commit(branch.get());
        if (!commit) return std::unexpected(commit.error());
        sides.target_commit = std::move(*commit);
    }
    // Resolved last, so when both sides are wrong the caller hears about the target first.
    auto commit = resolve_source(repo, source);
    if (!commit) return std::unexpected(commit.error());
    sides.source_commit = std::move(*commit);
    return sides;
}

}  // namespace morvik::git
