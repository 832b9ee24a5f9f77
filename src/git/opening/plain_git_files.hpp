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
// HEAD and a loose reference hold one line: a name or an id.
inline constexpr std::uint64_t largest_head_file = 64ull << 10;
// libgit2 reads packed-refs whole on every reference read; three million references take about
// 250 MB.
inline constexpr std::uint64_t largest_packed_refs_file = 256ull << 20;

// Checks, for the folder `path` as libgit2 would open it (a work folder with its `.git` folder or
// `.git` file, or a git folder), the `.git` file, `commondir`, `HEAD`, the loose reference file
// of the branch HEAD names, `index` and `packed-refs` of its git folder and of its common folder,
// every configuration file the opening reads (bounded_config_files.hpp), and a work folder's
// `.gitmodules` and `.lfsconfig`, which the submodule and LFS readers read as configuration:
// each that exists (following links) must be a regular file, the `.git` file, `commondir`, HEAD
// and the branch file no larger than a path, the others no larger than such files can sensibly
// be. Errors: "{file} is not a regular file", "{file} is larger than {n} bytes". A folder that is
// no repository passes.
Status require_plain_git_files(const std::string& path);

}  // namespace morvik::git
