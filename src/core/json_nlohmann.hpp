// Bridge between our JSON values and nlohmann's, for code that receives or hands on nlohmann
// values (the window shell's call records, free-form JSON arguments).
#pragma once

#include <nlohmann/json.hpp>

#include "core/json_record.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"

namespace morvik::json {

// Without positions, keys in nlohmann's order (sorted for nlohmann::json). Numbers keep their
// form: unsigned, signed (negative) or float.
Value from_nlohmann(const nlohmann::json& j);
Value from_nlohmann(const nlohmann::ordered_json& j);
// Members in order; of repeated keys the last one wins. Strings that are not valid UTF-8 are
// repaired with U+FFFD so that dump() cannot throw.
nlohmann::ordered_json to_nlohmann(const Value& value);

// Parses with our reader, so its limits (nesting depth, UTF-8) hold for nlohmann's users too, then
// hands the value over. Errors: the reader's texts.
Result<nlohmann::json> parse_nlohmann(std::string_view text);

// Free-form JSON fields and arguments held as nlohmann values.
template <>
struct Codec<nlohmann::json> {
    static Decoded<nlohmann::json> decode(const Value& v, Context) { return nlohmann::json(to_nlohmann(v)); }
    static Value encode(const nlohmann::json& j) { return from_nlohmann(j); }
};

template <>
struct Codec<nlohmann::ordered_json> {
    static Decoded<nlohmann::ordered_json> decode(const Value& v, Context) { return to_nlohmann(v); }
    static Value encode(const nlohmann::ordered_json& j) { return from_nlohmann(j); }
};

}  // namespace morvik::json
