// Making a local branch track a remote-tracking branch as git_branch_set_upstream does, with the
// remotes read by the plain configuration walk: libgit2 1.5.1 finds the remote through its remote
// listing and lookup, whose regular-expression searches leak their match data.
#pragma once

#include <git2.h>

#include <expected>
#include <string>

#include "git/base/git_error.hpp"

namespace morvik::git {

// Sets "branch.{name}.remote" and "branch.{name}.merge" of the local `branch` so that it tracks
// the remote-tracking branch `remote_branch` (origin/main): the remote is the one remote whose
// fetch refspecs map a reference onto it, the merge reference what that refspec maps back.
// Errors, in libgit2's words and classes: "could not determine remote for '{ref}'", "reference
// '{ref}' is ambiguous", "'{ref}' is not a local branch", and libgit2's error of a failed
// configuration read or write.
std::expected<void, GitError> track_remote_branch(git_reference* branch, const std::string& remote_branch);

}  // namespace morvik::git
