// Unicode text helpers: checking UTF-8, replacing what is not UTF-8, full lower-casing,
// white-space trimming, letter and number tests, cutting by code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvik {

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each maximal ill-formed subsequence replaced by one U+FFFD.
std::string replace_invalid_utf8(std::string_view bytes);

// Full Unicode lower-case mapping (not ASCII only; a final capital sigma becomes the final
// sigma). Ill-formed input is replaced as replace_invalid_utf8 does first.
std::string unicode_lower(std::string_view text);

// The text without the Unicode White_Space characters at both ends (inner ones stay);
// trim_end only at the end. Bytes that are not UTF-8 are not white space and stay as they are.
std::string trim(std::string_view text);
std::string trim_end(std::string_view text);

// One code point of UTF-8 text: its value (U+FFFD for an ill-formed sequence) and how many
// bytes it takes (for an ill-formed sequence, its maximal subpart).
struct CodePoint {
    char32_t value;
    std::size_t length;
};

// The code point that starts at byte `at` (which must be within the text).
CodePoint code_point_at(std::string_view text, std::size_t at);

bool is_white_space(char32_t c);
// The Alphabetic property.
bool is_alphabetic(char32_t c);
// A number of the general categories Nd, Nl or No.
bool is_numeric(char32_t c);

// The text cut to at most `count` code points.
std::string_view first_code_points(std::string_view text, std::size_t count);

}  // namespace morvik
