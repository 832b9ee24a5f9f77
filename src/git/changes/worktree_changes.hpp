// Linked worktrees made and removed: the only writes of libgit2's worktree functions.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace morvik::git {

// A linked worktree named `name` at `folder`, with `branch` checked out in it. Error: "could not
// make the worktree: {libgit2's text}".
Status add_linked_worktree(git_repository* main, const std::string& name, const std::filesystem::path& folder,
                           git_reference* branch);

// What git still remembers of a worktree whose folder is gone. Error: "could not remove the
// worktree: {libgit2's text}".
Status prune_missing_worktree(git_worktree* worktree);

// A valid worktree's folder and what git remembers of it, refused first by a lock file of its
// index or HEAD (a git program at work there).
Status remove_linked_worktree(git_worktree* worktree);

}  // namespace morvik::git
