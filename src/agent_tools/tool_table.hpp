// Every tool agents can call, one row each in catalogue order: its name, whether the access rules
// decide it, whether it asks the user itself, the words of the generic question, and its work.
// The rules' groups (agent/tool_groups.hpp) and the catalogue are checked against these rows.
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "agent_tools/agent_host.hpp"
#include "core/result.hpp"

namespace morvik::agent_tools {

using ToolWork = Result<nlohmann::json> (*)(const AgentHost& host, const nlohmann::json& arguments);
using ActionWords = std::string (*)(const nlohmann::json& arguments);

enum class ToolRule {
    Group,  // its group's rule decides, asking the user where it says so; a tool in no group never runs
    None,   // open to every agent: the library's lists and the connection's own call
};

struct ToolRow {
    std::string_view name;
    ToolWork work;
    ToolRule rule = ToolRule::Group;
    bool asks_itself = false;      // with "ask", it skips the generic question and shows its own dialog
    ActionWords action = nullptr;  // the generic question's "{what}"; the name in words when none
};

// The rows, in catalogue order.
std::span<const ToolRow> tool_rows();

// The row of the tool named exactly so, or none.
const ToolRow* find_tool(std::string_view name);

}  // namespace morvik::agent_tools
