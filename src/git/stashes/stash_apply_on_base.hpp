// Applying a stash on its own base from its commits: over a clean work tree with HEAD's tree the
// stash's base, nothing can conflict, so the work is written as the stash holds it without
// libgit2's stash apply, which walks both trees whole and merges against every index entry.
#pragma once

#include <git2.h>

#include "core/result.hpp"

namespace morvik::git {

// Whether HEAD's tree is the tree the stash was made on. Error: libgit2's message alone.
Result<bool> stash_is_on_head(git_repository* repo, const git_oid& stash);

// Writes the files the stash's work changed from its base (modified, deleted, new, a changed mode
// or kind) and its untracked files, then stages the files new in its work, as git stash apply
// leaves them; the rest of the index stays at HEAD. Only for a clean work tree and index whose
// HEAD tree is the stash's base. Error: libgit2's message alone.
Status apply_stash_on_base(git_repository* repo, const git_oid& stash);

}  // namespace morvik::git
