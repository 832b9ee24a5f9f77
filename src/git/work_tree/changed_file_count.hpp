// The number of changed paths of a working folder, as the status summary and the worktree list
// count them.
#pragma once

#include <git2.h>

#include <cstddef>
#include <cstdint>
#include <expected>

#include "git/base/git_error.hpp"

namespace morvik::git {

// Entries of libgit2's status list with untracked files included, untracked folders recursed into
// and ignored files left out; the index and the working folder both compared with HEAD. A file
// staged and changed again counts once. The list is counted, not kept.
std::expected<std::uint64_t, GitError> changed_file_count(git_repository* repo);

// The same with the work folder cut into `parts` parts counted side by side (changed_file_count
// takes work_folder_part_count's), for tests that compare the two.
std::expected<std::uint64_t, GitError> changed_file_count_in_parts(git_repository* repo, std::size_t parts);

}  // namespace morvik::git
