// Worktree commands: the plain guarded shape around the worktree code.
#include "commands/changes/worktree_commands.hpp"

#include "commands/dispatch/guarded_operation.hpp"
#include "worktrees/remove_worktree.hpp"

namespace morvik::commands {

// Adds or removes a linked worktree under the claim on path, and lists ignored entries without
// one. The request, name and force flag reach the worktree code unchanged, so any checks on them
// belong there.
Result<equiv::Outcome> add_worktree(app::AppState& state, const std::string& path,
                                    const worktrees::AddWorktree& request) {
    return run_guarded(*state.jobs, path, [&] { return worktrees::add_worktree_at(path, request); });
}

Result<equiv::Outcome> remove_worktree(app::AppState& state, const std::string& path, const std::string& name,
                                       bool force) {
    return run_guarded(*state.jobs, path, [&] { return worktrees::remove_worktree_at(path, name, force); });
}

// Takes no AppState, so it has no job registry to claim with and does not wait on one.
Result<std::vector<worktrees::FolderEntry>> worktree_ignored_entries(const std::string& path) {
    return worktrees::worktree_ignored_entries(path);
}

}  // namespace morvik::commands
