// Wording of the faults met while reading JSON values into records.
#include "core/json_decode_error.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/json_writer.hpp"

namespace morvik::json {
namespace {

// Spaces other than the blank, separators, controls, format, surrogate, private-use and
// unassigned code points are shown as \u{..} escapes rather than printed.
bool is_printable(UChar32 c) {
    // The blank is itself a U_SPACE_SEPARATOR, so it has to be let through before the category
    // test. A no-break space (U+00A0) is in the same category and gets escaped.
    if (c == ' ') return true;
    switch (u_charType(c)) {
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
            return false;
        default:
            return true;
    }
}

void append_escaped(std::string& out, UChar32 c) {
    switch (c) {
        case 0:
            out += "\\0";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '"':
            out += "\\\"";
            return;
        default:
            break;
    }
    if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || !is_printable(c)) {
        out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        return;
    }
    // Four bytes hold the longest UTF-8 sequence. The macro does no checks, which relies on
    // debug_quoted passing only code points that U8_NEXT accepted, or U+FFFD.
    char buf[4];
    std::int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, c);
    out.append(buf, static_cast<std::size_t>(n));
}

}  // namespace

std::string DecodeError::text() const {
    if (!at.known()) return cause;
    return fmt::format("{} at line {} column {}", cause, at.line, at.column);
}

std::string debug_quoted(std::string_view text) {
    std::string out = "\"";
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (i < length) {
        UChar32 c = 0;
        // Moves i past at least one byte even when the bytes are ill-formed, so the loop ends. An
        // ill-formed sequence makes c negative and is shown as U+FFFD.
        U8_NEXT(text.data(), i, length, c);
        append_escaped(out, c < 0 ? 0xFFFD : c);
    }
    out += '"';
    return out;
}

// Scalars are shown with their value, lists and objects only by kind, so a fault does not grow
// with the size of a container.
std::string unexpected_text(const Value& value) {
    switch (value.kind) {
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return fmt::format("boolean `{}`", value.boolean);
        case Kind::Unsigned:
            return fmt::format("integer `{}`", value.unsigned_number);
        case Kind::Signed:
            return fmt::format("integer `{}`", value.signed_number);
        case Kind::Float:
            return fmt::format("floating point `{}`", float_text(value.float_number));
        case Kind::String:
            return "string " + debug_quoted(value.text);
        case Kind::Array:
            return "sequence";
        case Kind::Object:
            return "map";
    }
    // Reached only if kind holds none of the enumerators.
    return "null";
}

DecodeError invalid_type(const Value& found, std::string_view expected, Context context) {
    // The reader has consumed a scalar before it looks at its type, but not the bracket that
    // opens a list or an object.
    bool container = found.kind == Kind::Array || found.kind == Kind::Object;
    // For text of two blanks and then 5, the place is column 3, after the digit; for two blanks
    // and then [5] it is column 2, before the bracket. A plain context turns either into the
    // unknown place.
    return {fmt::format("invalid type: {}, expected {}", unexpected_text(found), expected),
            context.at(container ? found.start : found.end)};
}

// Unlike invalid_type this uses the end for containers too. The one caller in ChoiceCodec that
// passes an object does so with a plain context, where no place is kept.
DecodeError invalid_value(const Value& found, std::string_view expected, Context context) {
    return {fmt::format("invalid value: {}, expected {}", unexpected_text(found), expected),
            context.at(found.end)};
}

// The place is stored as given, so callers pass it through Context::at first, or hand in the
// unknown place for values that did not come from text.
DecodeError unknown_variant(std::string_view name, std::span<const std::string_view> names, Position at) {
    if (names.empty()) return {fmt::format("unknown variant `{}`, there are no variants", name), at};
    std::string expected;
    if (names.size() == 1) {
        expected = fmt::format("`{}`", names[0]);
    } else if (names.size() == 2) {
        expected = fmt::format("`{}` or `{}`", names[0], names[1]);
    } else {
        expected = "one of ";
        for (std::size_t i = 0; i < names.size(); ++i)
            expected += fmt::format("{}`{}`", i ? ", " : "", names[i]);
    }
    return {fmt::format("unknown variant `{}`, expected {}", name, expected), at};
}

DecodeError missing_field(std::string_view key, Position at) {
    return {fmt::format("missing field `{}`", key), at};
}

DecodeError duplicate_field(std::string_view key, Position at) {
    return {fmt::format("duplicate field `{}`", key), at};
}

// RecordCodec passes as n either the index of the first field that a short array does not reach
// and that has no default, or the full length of an array that is too long.
DecodeError invalid_length(std::size_t n, std::string_view expected, Position at) {
    return {fmt::format("invalid length {}, expected {}", n, expected), at};
}

DecodeError syntax_fault(std::string_view cause, Position at) {
    return {std::string(cause), at};
}

// Called by the enclosing list, map or record while a fault travels outwards. The innermost known
// place is kept. Faults from tagged and untagged variants, which are decoded without places, get
// theirs here, unless the context is plain.
DecodeError placed(DecodeError error, Position at, Context context) {
    if (!error.at.known()) error.at = context.at(at);
    return error;
}

}  // namespace morvik::json
