// Worktrees made and removed through libgit2, a removal checked for lock files first.
#include "git/changes/worktree_changes.hpp"

#include <fmt/format.h>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

// The flags widen what libgit2 agrees to prune; without them it refuses a worktree that is still
// valid or is locked.
Status prune(git_worktree* worktree, unsigned int flags) {
    git_worktree_prune_options options = GIT_WORKTREE_PRUNE_OPTIONS_INIT;
    options.flags = flags;
    if (int rc = git_worktree_prune(worktree, &options); rc < 0)
        return fail(fmt::format("could not remove the worktree: {}", take_git_error(rc).message));
    return {};
}

}  // namespace

Status add_linked_worktree(git_repository* main, const std::string& name, const std::filesystem::path& folder,
                           git_reference* branch) {
    git_worktree_add_options options = GIT_WORKTREE_ADD_OPTIONS_INIT;
    // With no reference set, libgit2 would make a new branch named after the worktree instead of
    // checking this one out.
    options.ref = branch;
    git_worktree* raw = nullptr;
    if (int rc = git_worktree_add(&raw, main, name.c_str(), folder.c_str(), &options); rc < 0)
        return fail(fmt::format("could not make the worktree: {}", take_git_error(rc).message));
    // Frees only the handle; the worktree stays on disk.
    git_worktree_free(raw);
    return {};
}

Status prune_missing_worktree(git_worktree* worktree) {
    // No flags, so a worktree whose folder turns out to be there is refused, not deleted.
    return prune(worktree, 0);
}

Status remove_linked_worktree(git_worktree* worktree) {
    // Index and HEAD belong to each worktree, so their locks are looked for in its own repository,
    // not the main one.
    auto repo = open_repository_configured(worktree);
    if (!repo) return fail(repo.error());
    if (auto free = require_no_lock_files(repo->get(), LockFiles{.index = true, .head = true}); !free)
        return fail(free.error());
    // The first flag admits a valid worktree, the second deletes its folder; a locked worktree is
    // still refused.
    return prune(worktree, GIT_WORKTREE_PRUNE_VALID | GIT_WORKTREE_PRUNE_WORKING_TREE);
}

}  // namespace morvik::git
