// One tools/call of an agent: the group's rule, the user's yes where the rule asks, the tool's
// own work, and the record of a failed changing call.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "agent_tools/agent_host.hpp"
#include "agent_tools/tool_table.hpp"
#include "core/result.hpp"

namespace morvik::agent_tools {

// call_tool, then the answer with key paths redacted; a failed logged tool is recorded in the
// repository's activity (unless the user declined, which is recorded already).
Result<nlohmann::json> call_tool_task(const AgentHost& host, const std::string& name,
                                      const nlohmann::json& arguments);

// The frame every tool goes through: texts holding a NUL refused, then its row's frame. Errors:
// "no tool named {name}", run_tool_row's.
Result<nlohmann::json> call_tool(const AgentHost& host, const std::string& name,
                                 const nlohmann::json& arguments);

// One row's frame: the rule of its group and the user's yes where the rule asks, then its work.
// Errors: "{tool} is in no group of agent access, so no rule lets it run", the guard steps',
// "{place} doesn't let agents use {tool}: the user can allow it in Morvik (Settings › Agent
// access)", "The user declined. Nothing was changed.", and the tool's own ("introduce is answered
// by the connection to Morvik").
Result<nlohmann::json> run_tool_row(const AgentHost& host, const ToolRow& tool,
                                    const nlohmann::json& arguments);

// The generic question's "{what}" for a group tool and its arguments.
std::string requested_action(const std::string& tool, const nlohmann::json& arguments);

}  // namespace morvik::agent_tools
