// Branch operations: create, delete one, rename.
#pragma once

#include <git2.h>

#include <string>

#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "git/file_safety/lock_files.hpp"

namespace morvik::git {

// The new branch's trimmed name; HEAD and the work tree stay. Errors: the open texts,
// check_ref_name's, "a branch named {name} already exists", "no such commit", libgit2's text.
Result<std::string> make_branch(const std::string& path, const std::string& name,
                                const std::string& revision);

// Deletes the branch, keeping nothing. Errors: the open texts, "no such branch: {branch}", "{branch}
// is checked out here: switch to another branch first", "{branch} is checked out in another
// worktree, {folder}: remove that worktree, or switch it, first", libgit2's message.
Result<equiv::Outcome> remove_branch(const std::string& path, const std::string& branch);

// The lock files deleting the branch takes: its own, packed-refs and the configuration, whose
// section for the branch goes with it.
LockFiles branch_deletion_locks(git_reference* branch);

// Renames the branch with its configuration, so its upstream stays. Errors: check_ref_name's, the
// open texts, "no such branch: {branch}", "a branch named {name} already exists", "{branch} is
// checked out in another worktree, {folder}: rename it there", libgit2's message.
Result<equiv::Outcome> rename_local_branch(const std::string& path, const std::string& branch,
                                           const std::string& new_name);

}  // namespace morvik::git
