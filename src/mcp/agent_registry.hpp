// The agents connected to the agent endpoint: one record per accepted connection. AppState holds
// the registry from start-up, empty; the endpoint and its connection tasks share it by reference
// once agent access is turned on.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/locked.hpp"

namespace morvik::mcp {

struct ConnectedAgent {
    std::optional<std::string> agent;    // the hello's agent name (AI_AGENT)
    std::optional<std::string> session;  // the agent's own session id
    std::optional<std::string> folder;   // the agent's working folder
    std::optional<std::string> client;   // the client name from initialize
    std::optional<std::string> label;    // the name the agent chose for itself
    std::uint64_t id = 0;
    std::uint64_t since = 0;             // Unix seconds of registration
    std::optional<bool> confirmed;       // the answer to "Session permissions", once asked
};

struct AgentRegistry {
    // In order of registration; removal keeps the order of the others.
    Locked<std::vector<ConnectedAgent>> agents{"agents"};
    // Ids start at 1 and are never reused while the program runs.
    std::atomic<std::uint64_t> next_id{0};
};

inline std::shared_ptr<AgentRegistry> new_agent_registry() { return std::make_shared<AgentRegistry>(); }

}  // namespace morvik::mcp
