// Decimal integers as the activity log's ids and day-file names write them.
#pragma once

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <type_traits>

namespace morvik::library {

// The whole text as a number of the type: an optional "+" (or, for a signed type, "-"), then
// one or more digits and nothing else, within the type's range; otherwise none.
template <class Integer>
std::optional<Integer> read_decimal(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    // from_chars takes a "-" of its own but never a "+".
    std::string_view digits = std::is_signed_v<Integer> && text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    Integer value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace morvik::library
