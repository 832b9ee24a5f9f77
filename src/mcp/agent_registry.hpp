// The agents connected to the agent endpoint: one record per accepted connection. AppState holds
// the registry from start-up, empty; the endpoint and its connection tasks share it by reference
// once agent access is turned on. Every operation holds the registry's lock for its whole work and
// takes no other lock under it; serving tasks are aborted only after it is released.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "core/locked.hpp"
#include "core/result.hpp"
#include "mcp/hello.hpp"

namespace morvik::mcp {

// The handle of a connection's serving task: aborting it closes the connection at once and keeps
// any answer still being computed from being written; dropping the handle does neither.
class AgentTask {
public:
    virtual ~AgentTask() = default;
    virtual void abort() = 0;
};
using AgentTaskHandle = std::shared_ptr<AgentTask>;

struct ConnectedAgent {
    std::optional<std::string> agent;    // the hello's agent name (AI_AGENT)
    std::optional<std::string> session;  // the agent's own session id
    std::optional<std::string> folder;   // the agent's working folder
    std::optional<std::string> client;   // the client name from initialize
    std::optional<std::string> label;    // the name the agent chose for itself
    std::uint64_t id = 0;
    std::uint64_t since = 0;        // Unix seconds of registration
    AgentTaskHandle task;           // the serving task, once attached
    std::optional<bool> confirmed;  // the answer to "Session permissions", once asked
};

// One connected agent as the window sees it.
struct ConnectedAgentRow {
    std::string label;
    std::optional<std::string> folder;
    std::optional<std::string> session;
    std::uint64_t id = 0;
    std::uint64_t since = 0;
    std::optional<bool> confirmed;

    friend bool operator==(const ConnectedAgentRow&, const ConnectedAgentRow&) = default;
};

constexpr auto json_shape(json::Tag<ConnectedAgentRow>) {
    using json::field;
    return json::record<ConnectedAgentRow>(
        "ConnectedAgent",  //
        field("id", &ConnectedAgentRow::id), field("label", &ConnectedAgentRow::label),
        field("folder", &ConnectedAgentRow::folder), field("session", &ConnectedAgentRow::session),
        field("confirmed", &ConnectedAgentRow::confirmed), field("since", &ConnectedAgentRow::since));
}

struct AgentRegistry {
    // In order of registration; removal keeps the order of the others.
    Locked<std::vector<ConnectedAgent>> agents{"agents"};
    // Ids start at 1 and are never reused while the program runs.
    std::atomic<std::uint64_t> next_id{0};
};

inline std::shared_ptr<AgentRegistry> new_agent_registry() {
    return std::make_shared<AgentRegistry>();
}

// The most agents connected at once.
constexpr std::size_t max_connected_agents = 4;

// A poisoned registry counts as empty everywhere except in register_agent.

// The new agent's id. Errors: "Morvik already has 4 agents connected ({base names}): close one, or
// wait for one to finish.", "agents lock poisoned".
Result<std::uint64_t> register_agent(AgentRegistry& registry, Hello hello);

// Gives the record its serving task. When no record has the id (the agent left or was
// disconnected meanwhile) the task is aborted, so nothing is served for a record that is gone;
// answers whether it was attached.
bool attach_agent_task(AgentRegistry& registry, std::uint64_t id, AgentTaskHandle task);

void set_agent_client(AgentRegistry& registry, std::uint64_t id, const std::string& client);

// White space collapsed to single blanks, cut to 60 characters; the name as set, also for an
// unknown id. Error: "the name must not be empty".
Result<std::string> set_agent_label(AgentRegistry& registry, std::uint64_t id, const std::string& name);

std::optional<std::string> agent_label(AgentRegistry& registry, std::uint64_t id);
std::optional<std::string> agent_session(AgentRegistry& registry, std::uint64_t id);

// The answer to "Session permissions" for this connection; none when not asked or unknown.
std::optional<bool> session_answer(AgentRegistry& registry, std::uint64_t id);
void record_session_answer(AgentRegistry& registry, std::uint64_t id, bool answer);

std::vector<ConnectedAgentRow> connected_agents(AgentRegistry& registry);
std::size_t connected_agent_count(AgentRegistry& registry);

// Removes the id's records without aborting their tasks (the connection ends by itself).
void remove_agent(AgentRegistry& registry, std::uint64_t id);

// Removes the first record with the id and aborts its task; false when there was no such record
// or it had no task yet.
bool disconnect_agent_by_id(AgentRegistry& registry, std::uint64_t id);

// Empties the registry and aborts every task.
void disconnect_all_agents(AgentRegistry& registry);

// The name of an agent before duplicates are told apart: its label, else its agent name (without
// one trailing "_agent", cut before the first "_"), its client name or "agent", then " · " and the
// last part of its folder when it has one.
std::string agent_base_name(const ConnectedAgent& agent);

}  // namespace morvik::mcp
