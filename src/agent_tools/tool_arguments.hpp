// Reading a tool call's arguments: texts, lists of texts, counts and switches.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::agent_tools {

// Refuses a text holding NUL anywhere in the arguments, before any tool reads them: "invalid
// {key}: nul byte found in provided data at position: {index}".
Status refuse_nul_texts(const nlohmann::json& arguments);

// A string that is not blank once Unicode white space is trimmed; the trimmed text. Error: "{key}
// is required".
Result<std::string> required_text_argument(const nlohmann::json& arguments, const std::string& key);
// The same test; none for anything else.
std::optional<std::string> optional_text_argument(const nlohmann::json& arguments, const std::string& key);

// The string elements of a JSON array, untrimmed, in order; other elements are skipped.
std::vector<std::string> collect_json_strings(const nlohmann::json& array);
// collect_json_strings of the array under the key; empty when it is missing or not an array.
std::vector<std::string> string_list(const nlohmann::json& arguments, const std::string& key);
// The strings under "paths". Error: "paths is required: one or more files" when there are none.
Result<std::vector<std::string>> paths_argument(const nlohmann::json& arguments);

// A JSON integer of zero or more; none for anything else.
std::optional<std::uint64_t> non_negative_argument(const nlohmann::json& arguments, const std::string& key);
// Any JSON integer that fits a signed 64-bit value; none for anything else.
std::optional<std::int64_t> integer_argument(const nlohmann::json& arguments, const std::string& key);
// JSON true or false; none for anything else.
std::optional<bool> boolean_argument(const nlohmann::json& arguments, const std::string& key);

// "1 commit" or "{n} commits".
std::string commit_count_text(std::uint64_t n);

}  // namespace morvik::agent_tools
