// The reading tools: answers from the repositories, never changing one, never recorded.
#pragma once

#include <nlohmann/json.hpp>

#include "agent_tools/agent_host.hpp"
#include "core/result.hpp"

namespace morvik::agent_tools {

// Declares handlers that share one signature: the host through which repositories are reached, the
// call's JSON arguments, and either a JSON answer or an error text back. That is the shape in
// which run_tool_row calls a tool row's work, so a handler fits a row without an adapter. The host
// is passed as const, and these declarations share no state of their own.
Result<nlohmann::json> list_repositories(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> library_status(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> list_refs(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> commit_log(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> commit_detail(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> working_changes(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> file_diff(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> list_stashes(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> list_submodules(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> lfs_status(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> list_worktrees(const AgentHost& host, const nlohmann::json& arguments);

}  // namespace morvik::agent_tools
