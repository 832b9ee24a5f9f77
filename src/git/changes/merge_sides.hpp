// The two sides of a merge, checked and resolved: the target branch and the source commit.
#pragma once

#include <git2.h>

#include <optional>
#include <string>

#include "core/result.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {

struct MergeSides {
    std::string target;  // the local branch merged into
    Commit target_commit;
    Commit source_commit;
    bool target_is_head = false;
};

// `target` none is HEAD's branch; `source` is any revision. `path` is the folder the repository
// was opened with. Errors: "another operation (merge, rebase, …) is in progress", "this repository
// has no commits yet", "HEAD is detached: check out the branch to merge into first", "no such
// branch: {}", "{} is checked out in another worktree, {}: merge there", "no such branch or
// commit: {}", libgit2's message.
Result<MergeSides> prepare_merge(git_repository* repo, const std::string& path,
                                 const std::optional<std::string>& target, const std::string& source);

}  // namespace morvik::git
