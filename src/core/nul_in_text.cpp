// The one NUL check of every decoder of arguments: commands, agent tools and fleet calls.
#include "core/nul_in_text.hpp"

#include <fmt/format.h>

namespace morvik {

// Finds the first NUL in one text, or in a JSON value by walking its strings and keys, and answers
// a ready error text or nothing. The walk hands each string to the plain check and stops at the
// first hit.
std::optional<std::string> nul_in_text(std::string_view text) {
    auto nul = text.find('\0');
    if (nul == std::string_view::npos) return std::nullopt;
    return fmt::format("nul byte found in provided data at position: {}", nul);
}

std::optional<std::string> nul_in_json_texts(const json::Value& value) {
    switch (value.kind) {
        case json::Kind::String:
            return nul_in_text(value.text);
        case json::Kind::Array:
            for (const auto& item : value.items)
                if (auto found = nul_in_json_texts(item)) return found;
            return std::nullopt;
        case json::Kind::Object:
            for (const auto& member : value.members) {
                // The position counts bytes within this one key, not within the whole value.
                if (auto found = nul_in_text(member.key)) return found;
                if (auto found = nul_in_json_texts(member.value)) return found;
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace morvik
