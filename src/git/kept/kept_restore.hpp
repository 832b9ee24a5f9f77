// Putting a kept reference back: kept work into the work tree, a stash onto the stash list, a
// branch (or a detached HEAD) at its kept commit.
#pragma once

#include <string>

#include "core/result.hpp"
#include "equiv/outcome.hpp"

namespace morvik::git {

// The reference stays kept after a restore. Errors: list_kept's, "nothing kept as {refname}",
// libgit2's text, "a bare repository has no working tree", and by kind:
// - work: "{1 file is|n files are} uncommitted: commit, stash or discard first, so the kept work
//   doesn't mix with it. Nothing was changed.", "the kept work doesn't fit what is checked out
//   now ({cause}). Nothing was changed; it is still kept.", "could not restore {path}: {cause}".
//   Links come back as links.
// - branch: "{branch} is checked out in another worktree, {folder}: put it back there. Nothing
//   was changed.", "{branch} is checked out with uncommitted changes: commit, stash or discard
//   them first. Nothing was changed.", "{branch} has no commit to keep first. Nothing was
//   changed.", keep_agent_backup's. A backup of a detached HEAD (branch "HEAD") is put back as a
//   detached HEAD with the same checks, never as a branch named HEAD.
Result<equiv::Outcome> restore_kept_ref(const std::string& path, const std::string& refname);

}  // namespace morvik::git
