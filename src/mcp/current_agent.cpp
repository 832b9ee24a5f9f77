// The per-thread current agent.
#include "mcp/current_agent.hpp"

namespace morvik::mcp {
namespace {

// Each thread has its own slot, so no lock is needed. The value outlives a request and must be
// cleared before the thread does other work.
thread_local std::optional<CurrentAgent> slot;

}  // namespace

void set_current_agent(const std::string& label, std::uint64_t id,
                       const std::optional<std::string>& session) {
    slot = CurrentAgent{label, id, session};
}

void clear_current_agent() {
    slot.reset();
}

std::optional<CurrentAgent> current_agent() {
    return slot;
}

std::optional<std::string> current_agent_session() {
    return slot ? slot->session : std::nullopt;
}

}  // namespace morvik::mcp
