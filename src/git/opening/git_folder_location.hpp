// Where a repository folder keeps its git files, found from the folder's own files as libgit2
// would find them, without opening the repository: its git folder (for a linked worktree, the one
// under the main repository's "worktrees") and its common folder.
#pragma once

#include <filesystem>
#include <optional>

#include "core/result.hpp"

namespace morvik::git {

struct GitFolders {
    std::filesystem::path git;     // `.git`, the folder a `.git` file names, or the folder itself
    std::filesystem::path common;  // what `commondir` names, else the git folder
};

// The folders of `path` (a work folder with its `.git` folder or `.git` file, or a git folder);
// none when a `.git` file names no folder. The `.git` file and `commondir` are read through the
// bounded reader, and its errors are the answer ("{file} is not a regular file", "{file} is
// larger than {n} bytes").
Result<std::optional<GitFolders>> locate_git_folders(const std::filesystem::path& path);

}  // namespace morvik::git
