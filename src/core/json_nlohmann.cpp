// Conversions between our JSON values and nlohmann's.
#include "core/json_nlohmann.hpp"

#include "core/json_reader.hpp"
#include "core/unicode_text.hpp"

namespace morvik::json {
namespace {

// One body serves both nlohmann::json and ordered_json, which share the value_t enumeration. It
// recurses once for each level of nesting.
template <class J>
Value from_any(const J& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::boolean:
            return Value::from_bool(j.template get<bool>());
        case nlohmann::json::value_t::number_unsigned:
            return Value::from_unsigned(j.template get<std::uint64_t>());
        // nlohmann keeps non-negative parsed integers as number_unsigned, but code that stores a
        // signed int gives number_integer even for 5, so such a value arrives here as signed.
        case nlohmann::json::value_t::number_integer:
            return Value::from_signed(j.template get<std::int64_t>());
        case nlohmann::json::value_t::number_float:
            return Value::from_float(j.template get<double>());
        case nlohmann::json::value_t::string:
            return Value::from_string(j.template get<std::string>());
        case nlohmann::json::value_t::array: {
            Value out = Value::array();
            for (const auto& item : j) out.items.push_back(from_any(item));
            return out;
        }
        case nlohmann::json::value_t::object: {
            Value out = Value::object();
            for (const auto& [key, item] : j.items()) out.add(key, from_any(item));
            return out;
        }
        // Takes null, and also nlohmann's binary and discarded values, for which there is no Kind
        // here.
        default:
            return Value::null();
    }
}

// J cannot be deduced from the argument, so callers name it. The numeric returns convert
// implicitly, and the C++ type returned decides whether nlohmann stores an unsigned, signed or
// float number.
template <class J>
J to_any(const Value& value) {
    switch (value.kind) {
        case Kind::Null:
            return nullptr;
        case Kind::Bool:
            return value.boolean;
        case Kind::Unsigned:
            return value.unsigned_number;
        case Kind::Signed:
            return value.signed_number;
        case Kind::Float:
            return value.float_number;
        case Kind::String:
            return replace_invalid_utf8(value.text);
        case Kind::Array: {
            // Starting from J::array() keeps an empty list as []; a default-made J would be null.
            // The same holds for J::object() below.
            auto out = J::array();
            for (const Value& item : value.items) out.push_back(to_any<J>(item));
            return out;
        }
        case Kind::Object: {
            auto out = J::object();
            // Assigning through operator[] makes the last of repeated keys win, at the position of
            // the first: members a=1, b=2, a=3 give a=3, b=2 in an ordered_json. Keys are repaired
            // before the lookup, so two that differ only in invalid bytes can fall together.
            for (const Member& m : value.members) out[replace_invalid_utf8(m.key)] = to_any<J>(m.value);
            return out;
        }
    }
    return nullptr;
}

}  // namespace

Value from_nlohmann(const nlohmann::json& j) {
    return from_any(j);
}
Value from_nlohmann(const nlohmann::ordered_json& j) {
    return from_any(j);
}

nlohmann::ordered_json to_nlohmann(const Value& value) {
    return to_any<nlohmann::ordered_json>(value);
}

// Nesting was already limited by parse_json, which also bounds the recursion of to_any here. Since
// the target is nlohmann::json, the keys end up sorted rather than in text order.
Result<nlohmann::json> parse_nlohmann(std::string_view text) {
    auto value = parse_json(text);
    if (!value) return fail(value.error());
    return to_any<nlohmann::json>(*value);
}

}  // namespace morvik::json
