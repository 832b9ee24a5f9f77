// The catalogue and the tool calls as the agent endpoint reaches them, over one host.
#pragma once

#include <memory>

#include "agent_tools/agent_host.hpp"
#include "mcp/agent_tools.hpp"

namespace morvik::agent_tools {

std::shared_ptr<const mcp::AgentTools> agent_tool_set(std::shared_ptr<const AgentHost> host);

}  // namespace morvik::agent_tools
