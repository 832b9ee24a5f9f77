// The worktree commands: adding and removing a linked worktree under the repository's claim, and
// the ignored entries of the main work tree a new worktree may copy.
#pragma once

#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "worktrees/add_worktree.hpp"
#include "worktrees/worktree_ignored_entries.hpp"

namespace morvik::commands {

Result<equiv::Outcome> add_worktree(app::AppState& state, const std::string& path,
                                    const worktrees::AddWorktree& request);

Result<equiv::Outcome> remove_worktree(app::AppState& state, const std::string& path, const std::string& name,
                                       bool force);

Result<std::vector<worktrees::FolderEntry>> worktree_ignored_entries(const std::string& path);

}  // namespace morvik::commands
