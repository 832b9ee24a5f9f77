// The changed paths of one worktree.
#pragma once

#include <git2.h>

#include <cstdint>

#include "core/result.hpp"

namespace morvik::git {

// Staged, unstaged, untracked (each file inside untracked folders), conflicted and unreadable
// paths; ignored files do not count. Error: libgit2's message.
Result<std::uint64_t> count_changed_files(git_repository* repo);

}  // namespace morvik::git
