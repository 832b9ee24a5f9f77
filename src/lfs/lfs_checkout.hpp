// LFS checkout: stubs whose objects are in the local store get their content back, with index
// entries that keep them showing as unchanged; and the follow-up that runs it after a discard or
// a HEAD move.
#pragma once

#include <optional>
#include <string>

namespace morvik::lfs {

// Replaces each stub of HEAD whose object is in the store; answers "git lfs checkout" when at
// least one file was replaced. Never fails: every failure makes it do less.
std::optional<std::string> checkout_lfs_files(const std::string& folder);

// Replaces each changed or untracked file of the work tree that holds the pointer text of an LFS
// path whose object is in the store (what an applied stash writes, its files being pointers),
// in a repository whose HEAD routes files to LFS; a file staged as that pointer takes the new stat
// data. Answers "git lfs checkout" when at least one file was replaced. Never fails.
std::optional<std::string> checkout_changed_pointers(const std::string& folder);

// What runs after a discard and after an operation that moved HEAD: checkout_lfs_files, then
// protect_lockable_files. Answers the checkout's command line. Never fails.
std::optional<std::string> lfs_follow_up(const std::string& folder);

}  // namespace morvik::lfs
