// The agent access status the window shows: whether access is on, the connected agents, how many
// repositories agents reach, change and push in, and the command that registers the bridge with
// an agent tool. Answered by the access commands and carried by the "agent-status" event.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_handle.hpp"
#include "app/app_state.hpp"
#include "core/json_record.hpp"
#include "core/result.hpp"
#include "mcp/agent_registry.hpp"

namespace morvik::commands {

struct AgentAccessStatus {
    bool enabled = false;
    bool connected = false;
    std::vector<mcp::ConnectedAgentRow> agents;
    std::uint64_t open = 0;          // repositories open to agents (list_refs allowed)
    std::uint64_t change = 0;        // of those, where a tool beyond reading and fetching is not off
    std::uint64_t push = 0;          // of those, where push is not off
    std::uint64_t push_unasked = 0;  // of those, where push is allowed without asking
    std::string setup_command;
};

constexpr auto json_shape(json::Tag<AgentAccessStatus>) {
    using json::field;
    return json::record<AgentAccessStatus>(
        "AgentAccessStatus",  //
        field("enabled", &AgentAccessStatus::enabled), field("connected", &AgentAccessStatus::connected),
        field("agents", &AgentAccessStatus::agents), field("open", &AgentAccessStatus::open),
        field("change", &AgentAccessStatus::change), field("push", &AgentAccessStatus::push),
        field("push_unasked", &AgentAccessStatus::push_unasked),
        field("setup_command", &AgentAccessStatus::setup_command));
}

// Only reads: it neither saves nor emits. Errors: "library lock poisoned", "agent access lock
// poisoned", "agent lock poisoned".
Result<AgentAccessStatus> agent_access_status(app::AppState& state);

// Emits "agent-status" with a fresh status; nothing when it cannot be built.
void emit_agent_status(app::AppHandle& app);

// "claude mcp add morvik -- {program} --mcp-bridge", then " --data-dir={folder}" when the program
// was started with one; both quoted for the shell.
std::string agent_setup_command(const std::string& program,
                                const std::optional<std::filesystem::path>& data_dir);

}  // namespace morvik::commands
