// The files libgit2 reads first on opening a repository, checked to be plain files: a FIFO (or a
// device) in their place makes libgit2's read wait for ever.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.hpp"

namespace morvik::git {

// libgit2 reads the whole index, and hashes it, for every status; an index of four million paths
// takes about 500 MB.
inline constexpr std::uint64_t largest_index_file = 512ull << 20;

// Checks, for the folder `path` as libgit2 would open it (a work folder with its `.git` folder or
// `.git` file, or a git folder), the `.git` file, `commondir`, `HEAD`, `index` and `packed-refs`
// of its git folder and of its common folder, and every configuration file the opening reads
// (bounded_config_files.hpp): each that exists (following links) must be a regular file, the
// `.git` file and `commondir` no larger than a path, the index and the configuration files no
// larger than such files can sensibly be. Errors: "{file} is not a regular file", "{file} is
// larger than {n} bytes". A folder that is no repository passes.
Status require_plain_git_files(const std::string& path);

}  // namespace morvik::git
