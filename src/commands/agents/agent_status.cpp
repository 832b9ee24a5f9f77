// Building the agent access status and the "agent-status" event.
#include "commands/agents/agent_status.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "agent/effective_rules.hpp"
#include "agent/tool_groups.hpp"
#include "core/unicode_text.hpp"
#include "equiv/shell_quote.hpp"
#include "library/agent_repo_views.hpp"

namespace morvik::commands {
namespace {

// A tool beyond reading and fetching that is not off: the agent may change something.
bool tool_needs_access(const std::string& tool, agent::Mode mode) {
    const agent::ToolGroup* group = agent::tool_group_of(tool);
    // The null test has to come first, since the group's name is read through the pointer. A tool
    // that belongs to no group is thereby counted as changing nothing, whatever its mode.
    if (!group || group->name == "read" || group->name == "fetch") return false;
    return mode != agent::Mode::Off;
}

// Follows the /proc/self/exe link, so the setup command names the very binary that is running.
// When the link cannot be read, the bare name is answered and the shell has to find it on its
// PATH.
std::string program_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty()) return "morvik";
    return replace_invalid_utf8(path.native());
}

void count_views(AgentAccessStatus& status, const std::vector<library::AgentRepoView>& views) {
    for (const auto& view : views) {
        // Each view adds at most one to each counter, however many of its tools qualify. A
        // repository whose push is Allow raises open, push and push_unasked by one each, so
        // push_unasked never exceeds push, nor push open.
        ++status.open;
        const auto& rules = view.rules;
        if (std::any_of(rules.begin(), rules.end(),
                        [](const auto& r) { return tool_needs_access(r.first, r.second); }))
            ++status.change;
        const agent::Mode push = agent::mode_of(rules, "push");
        if (push != agent::Mode::Off) ++status.push;
        if (push == agent::Mode::Allow) ++status.push_unasked;
    }
}

}  // namespace

std::string agent_setup_command(const std::string& program,
                                const std::optional<std::filesystem::path>& data_dir) {
    std::string folder_part;
    // The leading blank belongs to this part, so that without a folder the command ends right
    // after --mcp-bridge.
    if (data_dir) folder_part = " --data-dir=" + equiv::shell_quote(replace_invalid_utf8(data_dir->native()));
    return fmt::format("claude mcp add morvik -- {} --mcp-bridge{}", equiv::shell_quote(program),
                       folder_part);
}

Result<AgentAccessStatus> agent_access_status(app::AppState& state) {
    // The library is locked before the agent access, the same order edit_library uses; taking them
    // the other way round could leave two threads waiting for each other.
    auto library = state.library.lock();
    if (!library) return fail(library.error());
    auto access = state.agent_access.lock();
    if (!access) return fail(access.error());
    const auto views = library::repository_tool_access(**library, **access, {});
    auto endpoint = state.agent_endpoint.lock();
    if (!endpoint) return fail(endpoint.error());

    AgentAccessStatus status;
    status.enabled = **endpoint != nullptr;
    status.agents = mcp::connected_agents(*state.agents);
    status.connected = mcp::connected_agent_count(*state.agents) > 0;
    count_views(status, views);
    status.setup_command = agent_setup_command(program_path(), state.data_dir_argument);
    return status;
}

void emit_agent_status(app::AppHandle& app) {
    auto state = app.registry().find<app::AppState>();
    if (!state) return;
    // The locks are taken and released inside this call, so none of them is held here while the
    // event is emitted.
    auto status = agent_access_status(*state);
    if (!status) return;
    app.emit("agent-status", json::encode(*status));
}

}  // namespace morvik::commands
