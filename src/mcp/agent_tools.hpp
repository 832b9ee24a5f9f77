// What the endpoint offers agents as tools: the catalogue for tools/list and the call behind
// tools/call. The application hands one to the endpoint when agent access is turned on.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"

namespace morvik::mcp {

class AgentTools {
public:
    virtual ~AgentTools() = default;
    // The array of tool descriptors.
    virtual nlohmann::json tool_descriptors() const = 0;
    // Runs the tool on the calling thread for its current agent: the tool's value, or its error
    // text (for example "no tool named {name}"), never a protocol error.
    virtual Result<nlohmann::json> call_tool_task(const std::string& name,
                                                  const nlohmann::json& arguments) const = 0;
};

// No tools: an empty catalogue, and every call answers "no tool named {name}".
std::shared_ptr<const AgentTools> no_agent_tools();

}  // namespace morvik::mcp
