// JSON text writer. Stored files and replies must stay byte-identical to what earlier versions
// wrote, so the layout (blanks, escapes, float forms) is fixed here rather than left to a library.
#include "core/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/unicode_text.hpp"

namespace morvik::json {
namespace {

// Turns a value tree into text by appending to a single string. write_json runs one Writer, whose
// value() picks the form by kind and calls itself through array() and object(), with depth_
// tracking the nesting for indentation. Strings and keys are checked for valid UTF-8 before they
// are escaped, and finite floats go through float_text.
bool needs_escape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

void write_escape(std::string& out, unsigned char c) {
    static constexpr char hex[] = "0123456789abcdef";
    switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
    }
}

// Runs of plain bytes are appended whole.
void write_string(std::string& out, std::string_view text) {
    out += '"';
    // Start of the run not yet copied. For a"b the quote at index 1 flushes a, writes the escape
    // and moves this to 2; the append after the loop then adds b.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (!needs_escape(c)) continue;
        out.append(text.data() + plain, i - plain);
        write_escape(out, c);
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
    out += '"';
}

class Writer {
public:
    explicit Writer(Layout layout) : pretty_(layout == Layout::Pretty) {}

    void value(const Value& v) {
        switch (v.kind) {
            case Kind::Null:
                out += "null";
                break;
            case Kind::Bool:
                out += v.boolean ? "true" : "false";
                break;
            case Kind::Unsigned:
                number(v.unsigned_number);
                break;
            case Kind::Signed:
                number(v.signed_number);
                break;
            case Kind::Float:
                // JSON has no form for infinity or NaN, and float_text needs a finite number.
                out += std::isfinite(v.float_number) ? float_text(v.float_number) : "null";
                break;
            case Kind::String:
                text(v.text);
                break;
            case Kind::Array:
                array(v);
                break;
            case Kind::Object:
                object(v);
                break;
        }
    }

    std::string out;

private:
    bool pretty_;
    int depth_ = 0;

    // Valid text, nearly all of it, is written without a repaired copy.
    void text(std::string_view t) {
        if (is_valid_utf8(t))
            write_string(out, t);
        else
            write_string(out, replace_invalid_utf8(t));
    }

    template <class N>
    void number(N n) {
        // The longest 64-bit integer takes 20 characters, sign included, so the conversion can't
        // run out of room.
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
        out.append(buf, end);
    }

    void newline() {
        if (!pretty_) return;
        out += '\n';
        // Two blanks per level, so depth 2 indents by four.
        out.append(static_cast<std::size_t>(depth_) * 2, ' ');
    }

    void array(const Value& v) {
        out += '[';
        ++depth_;
        for (std::size_t i = 0; i < v.items.size(); ++i) {
            if (i) out += ',';
            newline();
            value(v.items[i]);
        }
        // Lowered before the last newline so that the bracket lines up with the line that opened
        // the array. An empty array stays [] in both layouts.
        --depth_;
        if (!v.items.empty()) newline();
        out += ']';
    }

    void object(const Value& v) {
        out += '{';
        ++depth_;
        for (std::size_t i = 0; i < v.members.size(); ++i) {
            if (i) out += ',';
            newline();
            text(v.members[i].key);
            out += pretty_ ? ": " : ":";
            value(v.members[i].value);
        }
        --depth_;
        if (!v.members.empty()) newline();
        out += '}';
    }
};

}  // namespace

std::string write_json(const Value& value, Layout layout) {
    Writer writer(layout);
    writer.value(value);
    // Without the move a member would be copied here, since it is not a local variable.
    return std::move(writer.out);
}

std::string float_text(double d) {
    // signbit also sees the sign of -0, which d < 0 would miss, so -0 is written as -0.0.
    std::string sign = std::signbit(d) ? "-" : "";
    if (d == 0) return sign + "0.0";
    // Shortest digits that read back as the same double, then laid out plainly for magnitudes
    // from 1e-5 to 1e16 and with an exponent outside them.
    char buf[64];
    // The sign is already kept apart, so only the magnitude is converted. 1234.5 gives 1.2345e+03,
    // hence digits 12345, exponent 3, kk 4 and k -1.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    std::size_t e_at = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_at))
        if (c != '.') digits += c;
    int exponent = std::atoi(std::string(sci.substr(e_at + 1)).c_str());
    int length = static_cast<int>(digits.size());
    int kk = exponent + 1;  // 10^(kk-1) <= |d| < 10^kk
    int k = kk - length;
    std::string out;
    if (k >= 0 && kk <= 16) {
        // A whole number: 1500 has digits 15 and k 2, giving 1500.0. The .0 makes it read back as
        // Float, not Unsigned.
        out = digits + std::string(static_cast<std::size_t>(k), '0') + ".0";
    } else if (kk > 0 && kk <= 16) {
        // The point falls inside the digits: 12345 with kk 4 becomes 1234.5.
        out = digits.substr(0, static_cast<std::size_t>(kk)) + "." +
              digits.substr(static_cast<std::size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        // 0.00015 has digits 15 and kk -3, so three zeros go after the point.
        out = "0." + std::string(static_cast<std::size_t>(-kk), '0') + digits;
    } else if (length == 1) {
        // A single digit takes no point: 1e16 has kk 17, just past the plain range, and is written
        // 1e16.
        out = digits + "e" + std::to_string(kk - 1);
    } else {
        // 1.5e-7 has kk -6 and comes out as 1.5e-7; the exponent gets no plus sign or leading
        // zero.
        out = digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(kk - 1);
    }
    return sign + out;
}

}  // namespace morvik::json
