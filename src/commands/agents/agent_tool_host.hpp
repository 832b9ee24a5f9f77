// The application's agent host: the agent tools reach the library, the rules, the job registry
// and the window through it.
#pragma once

#include <memory>

#include "agent_tools/agent_host.hpp"
#include "app/app_handle.hpp"
#include "app/app_state.hpp"

namespace morvik::commands {

std::shared_ptr<const agent_tools::AgentHost> make_agent_tool_host(app::AppHandle& app, app::AppState& state);

}  // namespace morvik::commands
