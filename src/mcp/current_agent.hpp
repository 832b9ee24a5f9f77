// Whose request a blocking-pool thread serves: set around each JSON-RPC request an agent sent,
// read by the tool code (activity entries, session rules, approval messages).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morvik::mcp {

struct CurrentAgent {
    std::string label;
    std::uint64_t id = 0;
    std::optional<std::string> session;
};

// Stores a copy as the calling thread's current agent, replacing any there.
void set_current_agent(const std::string& label, std::uint64_t id, const std::optional<std::string>& session);
void clear_current_agent();

// The calling thread's current agent, or none outside an agent's request.
std::optional<CurrentAgent> current_agent();
std::optional<std::string> current_agent_session();

}  // namespace morvik::mcp
