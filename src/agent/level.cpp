// The level argument of the access commands.
#include "agent/level.hpp"

namespace morvik::agent {

Result<std::optional<Level>> deserialize_level(const json::Value& value) {
    // Always read as a value, positions or not: a command's argument is a JSON value, so an
    // integer is "invalid type: integer `3`, expected string or map", never a syntax fault.
    auto level = json::decode_value<std::optional<Level>>(value, json::Context{false});
    if (!level) return fail(level.error().text());
    return std::move(*level);
}

}  // namespace morvik::agent
