// Faults met while reading a JSON value into a record, worded as our stored files and command
// replies have always worded them ("invalid type: null, expected a string at line 4 column 19").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/json_value.hpp"

namespace morvik::json {

// A cause and, when the value came from text, where the reader noticed it.
struct DecodeError {
    std::string cause;
    Position at;  // unknown: no place is named
    // The cause, then " at line {L} column {C}" when the place is known.
    std::string text() const;
};

// How values are read. Positioned: from text, faults carry places. Plain: command arguments (and
// the fields of an internally tagged variant, which the reader sees only after buffering them).
struct Context {
    bool positioned = true;
    Position at(Position p) const { return positioned ? p : Position{}; }
};

// The value as faults name it: "null", "boolean `true`", "integer `5`", "floating point `5.0`",
// "string \"5\"", "sequence", "map".
std::string unexpected_text(const Value& value);

// The text quoted and escaped as a debug rendering does ("a\"b\n" for a"b and a line feed).
std::string debug_quoted(std::string_view text);

// "invalid type: {found}, expected {expected}", placed after a scalar or before a container.
DecodeError invalid_type(const Value& found, std::string_view expected, Context context);
// "invalid value: {found}, expected {expected}", placed after the value.
DecodeError invalid_value(const Value& found, std::string_view expected, Context context);
// "unknown variant `{name}`, expected one of `a`, `b`, `c`" (or "`a` or `b`", "`a`",
// "there are no variants").
DecodeError unknown_variant(std::string_view name, std::span<const std::string_view> names, Position at);
DecodeError missing_field(std::string_view key, Position at);    // "missing field `{key}`"
DecodeError duplicate_field(std::string_view key, Position at);  // "duplicate field `{key}`"
// "invalid length {n}, expected {expected}"
DecodeError invalid_length(std::size_t n, std::string_view expected, Position at);
// A fault of a syntactic kind the reader gives while matching a record ("expected value",
// "trailing characters").
DecodeError syntax_fault(std::string_view cause, Position at);

// Gives a fault without a place the place a reader reports for faults of an element: `at`.
DecodeError placed(DecodeError error, Position at, Context context);

}  // namespace morvik::json
