// The changing tools: staging, commits, picks and merges, branches, tags, stashes and discarding,
// run under the repository's claim (the worktree tools are in worktree_tools.hpp).
#pragma once

#include <nlohmann/json.hpp>

#include "agent_tools/agent_host.hpp"
#include "core/result.hpp"

namespace morvik::agent_tools {

// Declares the entry points for changing a repository, with one shared shape: each takes the host
// and the call's arguments as JSON and hands back either a JSON answer or an error inside the
// Result. A caller can therefore look them up and run them alike, and must check the Result before
// reading the answer. The header declares no state, so whatever a call needs to know comes in
// through the host and the arguments.
Result<nlohmann::json> stage(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> unstage(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> commit(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> discard_changes(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> create_branch(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> switch_branch(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> create_tag(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> cherry_pick(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> revert(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> merge(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> stash(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> stash_apply(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> stash_drop(const AgentHost& host, const nlohmann::json& arguments);

}  // namespace morvik::agent_tools
