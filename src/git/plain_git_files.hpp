// The files libgit2 reads first on opening a repository, checked to be plain files: a FIFO (or a
// device) in their place makes libgit2's read wait for ever.
#pragma once

#include <string>

#include "core/result.hpp"

namespace morvik::git {

// Checks, for the folder `path` as libgit2 would open it (a work folder with its `.git` folder or
// `.git` file, or a git folder), the `.git` file, `commondir`, `HEAD`, `index`, `packed-refs` and
// `config` of its git folder and of its common folder: each that exists (following links) must
// be a regular file, and the `.git` file and `commondir` no larger than a path. Errors: "{file} is
// not a regular file", "{file} is larger than {n} bytes". A folder that is no repository passes.
Status require_plain_git_files(const std::string& path);

}  // namespace morvik::git
