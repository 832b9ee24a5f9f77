// The number of changed paths of a working folder, as the status summary and the worktree list
// count them.
#pragma once

#include <git2.h>

#include <cstdint>
#include <expected>

#include "git/git_error.hpp"

namespace morvik::git {

// Entries of libgit2's status list with untracked files included, untracked folders recursed into
// and ignored files left out; the index and the working folder both compared with HEAD. A file
// staged and changed again counts once. The list is counted, not kept.
std::expected<std::uint64_t, GitError> changed_file_count(git_repository* repo);

}  // namespace morvik::git
