// A commit's changes against its first parent.
#pragma once

#include <git2.h>

#include "core/result.hpp"
#include "git/handles.hpp"

namespace morvik::git {

// The tree diff from the first parent (an empty tree for a root commit) to the commit, with
// libgit2's default options and rename detection as the repository's settings allow. A merge is
// diffed like any commit. Error: libgit2's text.
Result<Diff> first_parent_diff(git_repository* repo, git_commit* commit);

}  // namespace morvik::git
