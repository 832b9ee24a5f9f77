// The paths an apply of a stash can write, so its checkout need not scan the whole work tree.
#pragma once

#include <git2.h>

#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::git {

// The paths an apply of the stash over a clean work tree can change: those its work tree
// changed from its base and its untracked files. None (every path) when HEAD's tree is not the
// stash's base, where a merge may move a change to a path the stash never touched.
// Error: libgit2's message alone.
Result<std::optional<std::vector<std::string>>> stash_apply_paths(git_repository* repo, const git_oid& stash);

}  // namespace morvik::git
