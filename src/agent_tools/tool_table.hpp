// Every tool's work, found by its name: the reading, changing and job tools.
#pragma once

#include <algorithm>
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

// The answer of a tool whose operation this version does not have yet: the folder is resolved,
// then "{tool} is not available yet in this version of Morvik"; nothing changes.
Result<nlohmann::json> not_available_yet(const AgentHost& host, const nlohmann::json& arguments,
                                         std::string_view tool);

// A tool name as a template argument, so that a row can name not_built<"merge">.
template <std::size_t N>
struct ToolName {
    char text[N];
    constexpr ToolName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

template <ToolName Name>
Result<nlohmann::json> not_built(const AgentHost& host, const nlohmann::json& arguments) {
    return not_available_yet(host, arguments, Name.text);
}

// The families' rows, each in its own file.
std::span<const ToolRow> reading_tool_rows();
std::span<const ToolRow> changing_tool_rows();
std::span<const ToolRow> job_tool_rows();

}  // namespace morvik::agent_tools
