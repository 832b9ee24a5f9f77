// JSON text writer: compact (no blanks at all) or pretty (two-space indentation, "key": value,
// empty containers as [] and {}, no line break after the last closing bracket).
#pragma once

#include <string>

#include "core/json_value.hpp"

namespace morvik::json {

enum class Layout { Compact, Pretty };

// Never fails: text that is not valid UTF-8 is written with U+FFFD in place of each ill-formed
// sequence; a float that is not finite is written as null. Floats are written in their shortest
// form with at least one decimal ("5.0", "0.1", "1e20").
std::string write_json(const Value& value, Layout layout);

// The float as the reader names it in its causes, and as write_json writes it ("5.0", "1e-7").
std::string float_text(double d);

}  // namespace morvik::json
