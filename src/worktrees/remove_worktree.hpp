// Removing a linked worktree, refused over uncommitted work unless forced.
#pragma once

#include <string>

#include "core/result.hpp"
#include "equiv/outcome.hpp"

namespace morvik::worktrees {

// `name` is a linked worktree's WorktreeInfo name. A worktree whose folder or link is gone is
// pruned. Errors: the open texts, "no such worktree: {name}", "{name} is locked (git worktree
// lock): unlock it with git first", "this is the folder you're in: open another one to remove it",
// "{folder} has {n} uncommitted change{s}: commit or discard them first, or remove it anyway",
// "could not remove the worktree: {cause}".
Result<equiv::Outcome> remove_worktree_at(const std::string& path, const std::string& name, bool force);

}  // namespace morvik::worktrees
