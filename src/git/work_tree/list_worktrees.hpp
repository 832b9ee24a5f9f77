// The worktrees of a repository: the main working folder first, then the linked ones by name.
#pragma once

#include <git2.h>

#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "git/opening/worktree_info.hpp"

namespace morvik::git {

enum class ChangedFiles { Skip, Count };

// The rows of the repository at `path` (a working folder, a linked worktree's folder or a git
// folder); `is_current` marks the row whose folder is `path`. A bare repository has none. A linked
// worktree that cannot be read is a row with `missing` set. Errors: "could not open {path}:
// {cause}", libgit2's message when the main folder cannot be opened, the worktrees cannot be
// listed or a count fails, "a bare repository has no working folder".
Result<std::vector<WorktreeInfo>> list_worktrees(const std::string& path, ChangedFiles changed_files);

// The same rows for a repository the caller opened at `path` (with the generated configuration),
// reusing it as the main folder's repository where it is one, so that the configuration is not
// read again. Errors as list_worktrees', but for the opening of `path`.
Result<std::vector<WorktreeInfo>> list_worktrees_of(git_repository* repo, const std::string& path,
                                                    ChangedFiles changed_files);

struct WorktreeHead {
    std::optional<std::string>
        branch;  // the short name of HEAD's branch; none when detached, unreadable or not text
    std::optional<std::string> head;  // the first seven hexadecimal digits of HEAD's commit
};

WorktreeHead worktree_head(git_repository* repo);

}  // namespace morvik::git
