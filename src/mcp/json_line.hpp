// The one writer of the endpoint's lines: welcome, refusal and JSON-RPC answers.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace morvik::mcp {

// Compact JSON, object keys in ascending byte order, then a line feed. Never fails: text that is
// not UTF-8 is repaired.
std::string json_line(const nlohmann::json& value);

}  // namespace morvik::mcp
