// The configuration files read whole on opening a repository, checked before libgit2 reads them:
// a FIFO there would make the opening wait for ever, a huge file take seconds and its size in
// memory, on every call.
#pragma once

#include <cstdint>
#include <filesystem>

#include "core/result.hpp"
#include "git/opening/git_folder_location.hpp"

namespace morvik::git {

// Far above any real configuration (a hundred thousand branches with upstreams take about 10 MB).
inline constexpr std::uint64_t largest_config_file = 64ull << 20;

// Checks `file` and the files it includes, conditionally or not, to libgit2's depth: each that
// exists (following links) must be a regular file of at most largest_config_file bytes. Errors:
// "{file} is not a regular file", "{file} is larger than {n} bytes".
Status require_bounded_config_file(const std::filesystem::path& file);

// The same for every configuration file an opening of the repository reads (or its stamps do):
// `config` and `config.worktree` of its common and git folders, and the files of libgit2's
// search path.
Status require_bounded_config_files(const GitFolders& folders);

}  // namespace morvik::git
