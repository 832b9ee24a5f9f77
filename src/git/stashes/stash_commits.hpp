// The commits of a stash, made as git stash push makes them, and the work tree put back to HEAD
// with only what the stash holds removed.
#pragma once

#include <git2.h>

#include <string>
#include <vector>

#include "core/result.hpp"
#include "git/stashes/stash.hpp"

namespace morvik::git {

// One read of the work tree for a stash: the changed paths of `changed_paths`, and with untracked
// files included also the untracked files a stash saves and the tracked paths that differ from
// HEAD in the index or the work tree (submodules left out), which the save need not read again.
struct StashScan {
    std::vector<std::string> changed;
    bool read_work_side = false;
    std::vector<std::string> untracked;
    std::vector<std::string> tracked;
};
Result<StashScan> scan_for_stash(git_repository* repo, StashUntracked untracked);

// Saves the index, the work of tracked files and, when included, the untracked files that are
// not ignored as the newest entry of refs/stash, signed by `stasher`, with git's messages ("WIP
// on {branch}: {id} {summary}", or "On {branch}: {message}"). Then deletes exactly the untracked
// files it saved (ignored files and nested repositories stay, as under git's clean) and resets
// index and work tree hard to HEAD. Error: libgit2's message alone.
// Regular files `filter` routes are saved as it stages them.
Status save_stash(git_repository* repo, const git_signature* stasher, const std::string& message,
                  StashUntracked untracked, const StashScan& scan, const CleanFilter& filter);

}  // namespace morvik::git
