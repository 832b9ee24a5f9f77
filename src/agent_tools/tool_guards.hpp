// The steps a tool call runs before it touches a repository: find it, move to a linked worktree,
// ask the user, and look at origin before a commit or a push.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "agent_tools/agent_host.hpp"
#include "core/result.hpp"
#include "git/opening/worktree_info.hpp"

namespace morvik::agent_tools {

// The repository named by "repo_id". Errors: "repo_id is required", "no repository with id {id}".
Result<AgentRepo> tool_repository_access(const AgentHost& host, const nlohmann::json& arguments);

// The first linked worktree (never the main folder) named exactly so, or null.
const git::WorktreeInfo* find_linked_worktree(const std::vector<git::WorktreeInfo>& listed,
                                              const std::string& name);

// tool_repository_access, then moved to the linked worktree named by "worktree" when one is
// named. Errors: list_worktrees', "{place} has no worktree {name}: list_worktrees lists them",
// "worktree {name}'s folder is gone; the user can clean it up in Morvik".
Result<AgentRepo> tool_worktree_folder(const AgentHost& host, const nlohmann::json& arguments);

// Goes ahead at once when the tool's rule is allow, else asks; a no is recorded as a "request"
// activity and answers "The user declined. Nothing was {verb}.".
Status ask_user_approval(const AgentHost& host, const AgentRepo& repo, const std::string& tool,
                         const std::string& title, const std::string& message, const std::string& button,
                         const std::string& verb);

// Fetches origin when the repository has one and refuses when anything came in. Errors: the
// snapshot's, "couldn't check origin for new changes ({e}). Nothing was {verb}.", "origin changed
// since {place} last looked: {lines}. Nothing was {verb}. Stop here and tell the user: they
// review it in Morvik before you go on.".
Status fetch_before_change(const AgentHost& host, const AgentRepo& repo, const std::string& verb);

// The identity on the repository's profile. Error: "no commit identity: the user hasn't set a
// name and email on {place}'s profile in Morvik".
Result<Identity> require_identity(const AgentHost& host, const AgentRepo& repo);

// The calling thread's agent's label, or "An agent".
std::string current_agent_name();

// "{} Nothing was {}." with "The user declined." and the verb.
std::string declined_text(const std::string& verb);

}  // namespace morvik::agent_tools
