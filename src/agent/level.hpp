// Presets of agent access the user picks for repositories; expanded into rules, never stored.
#pragma once

#include <optional>

#include "core/json_record.hpp"
#include "core/result.hpp"

namespace morvik::agent {

// Ordered: read < fetch < write_ask < write < push < push_always.
enum class Level { Read, Fetch, WriteAsk, Write, Push, PushAlways };

constexpr auto json_shape(json::Tag<Level>) {
    return json::choices<Level>("Level", {{"read", Level::Read},
                                          {"fetch", Level::Fetch},
                                          {"write_ask", Level::WriteAsk},
                                          {"write", Level::Write},
                                          {"push", Level::Push},
                                          {"push_always", Level::PushAlways}});
}

// A command's "level" argument: null is no level; a name, or an object with the name as its only
// key and null as its value, is that level. Anything else is refused with the JSON reader's
// description ("unknown variant `x`, expected one of ...", "invalid type: ..., expected string or map").
Result<std::optional<Level>> deserialize_level(const json::Value& value);

}  // namespace morvik::agent
