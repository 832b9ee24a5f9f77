// The tools that run as background jobs on the agent's thread: fetch, Git LFS and submodule
// updates (the pushes are in push_tools.hpp).
#pragma once

#include <nlohmann/json.hpp>

#include "agent_tools/agent_host.hpp"
#include "core/result.hpp"

namespace morvik::agent_tools {

Result<nlohmann::json> fetch(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> lfs_pull(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> list_locks(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> lock_file(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> unlock_file(const AgentHost& host, const nlohmann::json& arguments);
Result<nlohmann::json> update_submodules(const AgentHost& host, const nlohmann::json& arguments);

}  // namespace morvik::agent_tools
