// What the current agent may reach.
#include "commands/agents/agent_open_repositories.hpp"

#include "commands/agents/agent_session_commands.hpp"
#include "mcp/current_agent.hpp"

namespace morvik::commands {

std::vector<library::AgentRepoView> open_repositories(app::AppHandle& app, app::AppState& state) {
    const auto agent = mcp::current_agent();
    library::AgentViewContext context;
    if (agent && agent->session) {
        context.session = agent->session;
        // Before the locks below: the question takes them itself and waits for the user.
        context.granted = confirm_session_permissions(app, state, agent->id, *agent->session, AskAgain::No);
    }
    auto library = state.library.lock();
    if (!library) return {};
    auto access = state.agent_access.lock();
    if (!access) return {};
    return library::repository_tool_access(**library, **access, context);
}

}  // namespace morvik::commands
