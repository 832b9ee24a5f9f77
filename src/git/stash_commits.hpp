// The commits of a stash, made as git stash push makes them, and the work tree put back to HEAD
// with only what the stash holds removed.
#pragma once

#include <git2.h>

#include <string>

#include "core/result.hpp"
#include "git/stash.hpp"

namespace morvik::git {

// Saves the index, the work of tracked files and, when included, the untracked files that are
// not ignored as the newest entry of refs/stash, signed by `stasher`, with git's messages ("WIP
// on {branch}: {id} {summary}", or "On {branch}: {message}"). Then deletes exactly the untracked
// files it saved (ignored files and nested repositories stay, as under git's clean) and resets
// index and work tree hard to HEAD. Error: libgit2's message alone.
Status save_stash(git_repository* repo, const git_signature* stasher, const std::string& message,
                  StashUntracked untracked);

}  // namespace morvik::git
