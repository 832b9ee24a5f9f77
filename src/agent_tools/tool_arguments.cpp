// Tool argument readers: anything of the wrong JSON type counts as missing.
#include "agent_tools/tool_arguments.hpp"

#include <fmt/format.h>

#include "core/json_nlohmann.hpp"
#include "core/nul_in_text.hpp"
#include "core/unicode_text.hpp"
#include "equiv/count_noun.hpp"

namespace morvik::agent_tools {
namespace {

// Turns the loosely typed JSON of a tool call into checked C++ values. The readers that take a key
// go through member, which yields a pointer into the caller's JSON or null, and then test the JSON
// type, so a missing key and a wrongly typed value look the same. Optional readers report that as
// nullopt or an empty list, while required_text_argument and paths_argument turn it into an error.
// The pointer holds only while the arguments stay alive and unchanged.
const nlohmann::json* member(const nlohmann::json& arguments, const std::string& key) {
    if (!arguments.is_object()) return nullptr;
    auto found = arguments.find(key);
    return found == arguments.end() ? nullptr : &*found;
}

}  // namespace

Status refuse_nul_texts(const nlohmann::json& arguments) {
    // Arguments that are not an object pass here; the keyed readers then find no member in them
    // and treat each key as missing.
    if (!arguments.is_object()) return {};
    for (const auto& [key, value] : arguments.items()) {
        // The key is a text too and is tested first; its value is searched only if the key passes,
        // and the first hit ends the loop.
        auto refused = nul_in_text(key);
        if (!refused) refused = nul_in_json_texts(json::from_nlohmann(value));
        if (refused) return fail(fmt::format("invalid {}: {}", key, *refused));
    }
    return {};
}

Result<std::string> required_text_argument(const nlohmann::json& arguments, const std::string& key) {
    auto value = optional_text_argument(arguments, key);
    if (!value) return fail(fmt::format("{} is required", key));
    return *value;
}

std::optional<std::string> optional_text_argument(const nlohmann::json& arguments, const std::string& key) {
    const auto* value = member(arguments, key);
    if (!value || !value->is_string()) return std::nullopt;
    // Trimming comes before the emptiness test, so "  main " gives "main" and a text of blanks
    // gives nullopt, not an empty string.
    std::string trimmed = trim(value->get_ref<const std::string&>());
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::vector<std::string> collect_json_strings(const nlohmann::json& array) {
    std::vector<std::string> texts;
    if (!array.is_array()) return texts;
    for (const auto& element : array)
        if (element.is_string()) texts.push_back(element.get<std::string>());
    return texts;
}

std::vector<std::string> string_list(const nlohmann::json& arguments, const std::string& key) {
    const auto* value = member(arguments, key);
    return value ? collect_json_strings(*value) : std::vector<std::string>{};
}

Result<std::vector<std::string>> paths_argument(const nlohmann::json& arguments) {
    // Elements that are not strings drop out before the count: ["a", 1] gives one path, while [1]
    // gives none and so the error.
    auto paths = string_list(arguments, "paths");
    if (paths.empty()) return fail("paths is required: one or more files");
    return paths;
}

std::optional<std::uint64_t> non_negative_argument(const nlohmann::json& arguments, const std::string& key) {
    const auto* value = member(arguments, key);
    if (!value) return std::nullopt;
    // The JSON library keeps a parsed 5 as unsigned but a value built from a signed C++ integer as
    // signed, so both kinds are read. -1 gives nullopt, and so does 5.0, which is a float.
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value->get<std::int64_t>());
    return std::nullopt;
}

std::optional<std::int64_t> integer_argument(const nlohmann::json& arguments, const std::string& key) {
    const auto* value = member(arguments, key);
    if (!value) return std::nullopt;
    // is_number_integer is true for unsigned values as well, so this branch has to come first for
    // the range check to apply.
    if (value->is_number_unsigned()) {
        const auto n = value->get<std::uint64_t>();
        // 9223372036854775807 is the largest value accepted; one more would not fit the signed
        // result and gives nullopt.
        if (n > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    return std::nullopt;
}

std::optional<bool> boolean_argument(const nlohmann::json& arguments, const std::string& key) {
    const auto* value = member(arguments, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::string commit_count_text(std::uint64_t n) {
    return equiv::count_noun(n, "commit");
}

}  // namespace morvik::agent_tools
