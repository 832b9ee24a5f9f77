// The worktree tools: adding a linked worktree where agents may put one, and removing one.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "agent_tools/agent_host.hpp"
#include "core/result.hpp"

namespace morvik::agent_tools {

// The folder of an agent's new worktree: the default folder without `folder`, else `folder`
// (relative to the main folder) when it lies inside the main folder's ".worktrees", symbolic links
// followed. Error: "an agent can add a worktree only inside {root} (leave out folder for
// {default}): {folder} is outside it. Nothing was added."
Result<std::filesystem::path> agent_worktree_folder(const std::filesystem::path& main_folder,
                                                    const std::string& branch,
                                                    const std::optional<std::string>& folder);

// Errors: the repository's, "branch is required", the main repository's, agent_worktree_folder's,
// the ignored entries', the declined text, add_worktree_at's. Copies of git-ignored entries go in
// only when the user says so in a dialog of their own, whatever the tool's rule.
Result<nlohmann::json> add_worktree(const AgentHost& host, const nlohmann::json& arguments);

// Errors: the repository's, "worktree is required", list_worktrees', "{place} has no worktree
// {name}: list_worktrees lists them", "worktree {name} has uncommitted changes: commit or stash
// them there first. Nothing was removed.", the declined text, remove_worktree_at's.
Result<nlohmann::json> remove_worktree(const AgentHost& host, const nlohmann::json& arguments);

}  // namespace morvik::agent_tools
