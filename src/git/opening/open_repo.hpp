// Opening a repository for an operation: by its folder, with the program's generated
// configuration attached so that libgit2 reads the program's settings and never the user's.
#pragma once

#include <git2.h>

#include <expected>
#include <string>

#include "core/result.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {

// Attaches the generated files that serve this repository (generated_config.hpp), found by its
// work folder (its git folder when bare): the
// repository's `gitconfig` file in place of the global level, its `over` file at the highest
// level. Both are attached read-only, so configuration writes through the repository (upstreams,
// remotes) land in its own file. Without a configuration in use the repository passes unchanged.
// On error the repository is closed; the error is libgit2's text.
Result<Repository> keep_config_writes_local(Repository repo);

// Opens the working folder or git folder at `path` with libgit2 (parent folders are not searched)
// once its first files are known to be plain (plain_git_files.hpp), attaching nothing. Errors:
// "{file} is not a regular file", libgit2's error, the ownership error named as below. Every
// opening by folder goes through here.
std::expected<Repository, GitError> open_git_folder(const std::string& path);

// Opens the working folder or git folder at `path` (parent folders are not searched) and attaches
// the generated configuration. Errors: "path must not be empty", "could not open {path}: {cause}";
// a folder of another user answers libgit2's ownership error ("repository path '{path}' is not
// owned by current user", class Config, code Owner).
Result<Repository> open_repo_at(const std::string& path);

// Opens the work folder of an open repository again, configured the same way, for another
// thread. Error: libgit2's text.
Result<Repository> open_work_folder_again(git_repository* repo);

// Opens the repository of a linked worktree and attaches the generated configuration (the
// library-level files, since its git folder lies inside the main repository's). Error: libgit2's text.
Result<Repository> open_repository_configured(git_worktree* worktree);

}  // namespace morvik::git
