// Unicode text helpers: checking UTF-8, replacing what is not UTF-8, full lower-casing.
#pragma once

#include <string>
#include <string_view>

namespace morvik {

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each ill-formed sequence replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view bytes);

// Full Unicode lower-case mapping (not ASCII only; a final capital sigma becomes the final
// sigma). Ill-formed input is replaced as replace_invalid_utf8 does first.
std::string unicode_lower(std::string_view text);

}  // namespace morvik
