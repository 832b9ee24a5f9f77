// JSON-RPC 2.0 with the Model Context Protocol methods the endpoint offers: initialize, ping,
// tools/list and tools/call.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "mcp/agent_tools.hpp"

namespace morvik::mcp {

// The fixed text agents get with their initialize answer.
extern const char* const agent_instructions;

// The answer to one parsed request, or none for a request without "id" (nothing is done then).
// Unknown methods get -32601 "method not found: {method}", tools/call without a string name
// -32602 "params.name is required"; a tool's own failure is a result with "isError" true.
std::optional<nlohmann::json> handle_rpc_request(const nlohmann::json& request, const AgentTools& tools);

// {"error":{"code":…,"message":…},"id":…,"jsonrpc":"2.0"}.
nlohmann::json rpc_error(const nlohmann::json& id, std::int64_t code, const std::string& message);

// {"id":…,"jsonrpc":"2.0","result":…}.
nlohmann::json rpc_result(const nlohmann::json& id, nlohmann::json result);

// A tool's answer in the protocol's shape: the value pretty-printed as the text item and unchanged
// as "structuredContent", or the error text as the text item with "isError" true.
nlohmann::json tool_call_result(const Result<nlohmann::json>& answer);

// The member at a JSON pointer, or null when there is none.
const nlohmann::json* json_at(const nlohmann::json& value, const char* pointer);

}  // namespace morvik::mcp
