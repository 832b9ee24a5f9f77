// Every tool's work, found by its name: the reading, changing and job tools.
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "agent_tools/agent_host.hpp"
#include "core/result.hpp"

namespace morvik::agent_tools {

using ToolWork = Result<nlohmann::json> (*)(const AgentHost& host, const nlohmann::json& arguments);

struct ToolRow {
    std::string_view name;
    ToolWork work;
};

// The row of the tool named exactly so, or none.
const ToolRow* find_tool(std::string_view name);

// The families' rows, each in its own file.
std::span<const ToolRow> reading_tool_rows();
std::span<const ToolRow> changing_tool_rows();
std::span<const ToolRow> job_tool_rows();

}  // namespace morvik::agent_tools
