// JSON text reader: one value from bytes, with the exact fault texts and places users of our
// stored files see (for example "expected `,` or `}` at line 3 column 7").
#pragma once

#include <string_view>

#include "core/json_value.hpp"
#include "core/result.hpp"

namespace morvik::json {

// Parses exactly one JSON value; only space, tab, line feed and carriage return may surround it (a
// byte-order mark is not skipped). Strings must be valid UTF-8. Nesting deeper than 127 levels is
// refused. Fails with "{cause} at line {L} column {C}", the cause one of: "EOF while parsing a
// value", "EOF while parsing a list", "EOF while parsing an object", "EOF while parsing a string",
// "expected value", "expected ident", "expected `,` or `]`", "expected `,` or `}`",
// "expected `:`", "key must be a string", "trailing comma", "trailing characters",
// "invalid number", "number out of range", "invalid escape", "invalid unicode code point",
// "lone leading surrogate in hex escape", "control character (\u0000-\u001F) found while parsing
// a string", "recursion limit exceeded".
Result<Value> parse_json(std::string_view text);

}  // namespace morvik::json
