// Refusing texts that hold a NUL character: every C string below us (libgit2, system calls, a
// dialog's label) would cut the text there and act on, or show, another text than the one given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json_value.hpp"

namespace morvik {

// "nul byte found in provided data at position: {index}" when the text holds a NUL character.
std::optional<std::string> nul_in_text(std::string_view text);

// nul_in_text of the first string in the value (object keys included, depth first) that holds one.
std::optional<std::string> nul_in_json_texts(const json::Value& value);

}  // namespace morvik
