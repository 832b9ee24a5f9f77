// JSON text reader: a recursive descent over the bytes. Every fault is reported at the place our
// stored-file readers have always reported it: "error" places are at the last byte consumed,
// "peek" places one byte further, at the byte that was looked at.
#include "core/json_reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/unicode_text.hpp"

namespace morvik::json {
namespace {

// nested() refuses when the count reaches zero, so 127 open brackets pass and the 128th fails.
constexpr int max_depth = 128;

// Reads one document in a single forward pass. parse_value looks at the first byte and hands over
// to a method for that kind of value; lists and objects call back into it through nested().
// index_, line_ and line_start_ move together, and only in eat(), so places stay right as long as
// no other method changes index_. The first fault stores its text in error_ and every caller
// passes the failure straight up, so a Reader is used for one document only.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    Result<Value> document() {
        // The failure of parse_value carries no text of its own; it is taken from error_.
        auto value = parse_value();
        if (!value) return fail(error_);
        // skip_blanks gives -1 at the end of the text, so any byte left over is a fault. For "1 2"
        // the place is column 3, the byte that was looked at.
        if (skip_blanks() >= 0) return fail(peek_fault("trailing characters"));
        return std::move(*value);
    }

private:
    // A view only: the text must outlive the Reader.
    std::string_view text_;
    std::size_t index_ = 0;
    // Levels still allowed, counted down by nested() and given back when a container ends.
    int depth_ = max_depth;
    std::size_t line_ = 1;        // line of index_
    std::size_t line_start_ = 0;  // offset where that line starts
    std::string error_;

    // Position after `consumed` bytes; only asked for offsets at or after the current line.
    Position position_at(std::size_t consumed) const {
        std::size_t line = line_;
        std::size_t start = line_start_;
        // Counts line feeds between index_ and the asked offset without moving the reader. A peek
        // place that falls on a line feed is therefore column 0 of the next line.
        for (std::size_t i = index_; i < consumed && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                start = i + 1;
            }
        }
        // The column is the number of bytes, not characters, consumed on the line: 0 before its
        // first byte.
        return {static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(consumed - start)};
    }
    Position here() const { return position_at(index_); }

    std::string fault_at(std::string_view cause, Position p) {
        return fmt::format("{} at line {} column {}", cause, p.line, p.column);
    }
    std::string fault(std::string_view cause) { return fault_at(cause, here()); }
    std::string peek_fault(std::string_view cause) {
        // Held to the text's size, so at the end of the input the peek place equals the plain one.
        // In {"a" 1} the 1 is at offset 5, so the missing colon is reported at column 6.
        return fault_at(cause, position_at(std::min(text_.size(), index_ + 1)));
    }
    // The false in the result is only a marker and converts to the failure of any of the parse
    // methods' return types. The message itself waits in error_ for document().
    std::unexpected<bool> stop(std::string text) {
        error_ = std::move(text);
        return std::unexpected(false);
    }

    // The cast keeps bytes from 0x80 up positive, so none can be mistaken for the -1 that means
    // the end of the text.
    int peek() const { return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1; }
    // Needs a byte to be there: call it only after peek() gave 0 or more.
    void eat() {
        if (text_[index_] == '\n') {
            ++line_;
            line_start_ = index_ + 1;
        }
        ++index_;
    }
    int next() {
        int c = peek();
        if (c >= 0) eat();
        return c;
    }
    // Returns the first byte that is not a blank without consuming it, or -1 at the end.
    int skip_blanks() {
        for (;;) {
            int c = peek();
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
            eat();
        }
    }

    // Skips leading blanks, so callers need not. Whatever the kind, the value is left with start
    // before its first byte and end after its last; for two blanks and then 5 these are columns 2
    // and 3. Decode faults are placed by them.
    std::expected<Value, bool> parse_value() {
        int c = skip_blanks();
        if (c < 0) return stop(peek_fault("EOF while parsing a value"));
        Position start = here();
        std::expected<Value, bool> value;
        switch (c) {
            case 'n':
                value = literal("ull", Value::null());
                break;
            case 't':
                value = literal("rue", Value::from_bool(true));
                break;
            case 'f':
                value = literal("alse", Value::from_bool(false));
                break;
            case '-':
                // The sign is consumed here, and number(false) steps back one byte to include it
                // when it needs the digits as text.
                eat();
                value = number(false);
                break;
            case '"':
                eat();
                value = string_value();
                break;
            case '[':
                value = nested(&Reader::array_body);
                break;
            case '{':
                value = nested(&Reader::object_body);
                break;
            default:
                if (c >= '0' && c <= '9') {
                    value = number(true);
                    break;
                }
                return stop(peek_fault("expected value"));
        }
        if (!value) return value;
        value->start = start;
        value->end = here();
        return value;
    }

    // Consumes the first letter, which parse_value has already matched, then compares the rest
    // byte by byte. A wrong byte is consumed before the fault, so "nulx" fails at column 4. What
    // follows the word is left to the caller: in "nullx" the x is a trailing character.
    std::expected<Value, bool> literal(std::string_view rest, Value v) {
        eat();
        for (char expected : rest) {
            int c = next();
            if (c < 0) return stop(fault("EOF while parsing a value"));
            if (c != static_cast<unsigned char>(expected)) return stop(fault("expected ident"));
        }
        return v;
    }

    // Both kinds of container pass through here so that they share one depth count; without it,
    // deeply nested text could exhaust the stack. The opening bracket is consumed after the check,
    // so the fault's place is that bracket.
    std::expected<Value, bool> nested(std::expected<Value, bool> (Reader::*body)()) {
        if (--depth_ == 0) return stop(peek_fault("recursion limit exceeded"));
        eat();
        // The body ends after the closing bracket, or has failed, in which case the whole parse is
        // given up.
        auto v = (this->*body)();
        ++depth_;
        return v;
    }

    std::expected<Value, bool> array_body() {
        Value v = Value::array();
        // The closing bracket is tested at the top of each round, which covers both the empty list
        // and the end after an item. A comma is demanded only from the second round on.
        for (bool first = true;; first = false) {
            int c = skip_blanks();
            if (c == ']') break;
            if (c < 0) return stop(peek_fault("EOF while parsing a list"));
            if (!first) {
                if (c != ',') return stop(peek_fault("expected `,` or `]`"));
                eat();
                c = skip_blanks();
                // Only a bracket is caught here. When the text ends after the comma, as in "[1,",
                // parse_value reports the end while parsing a value, not a list.
                if (c == ']') return stop(peek_fault("trailing comma"));
            }
            auto item = parse_value();
            if (!item) return item;
            v.items.push_back(std::move(*item));
        }
        eat();
        return v;
    }

    std::expected<Value, bool> object_body() {
        Value v = Value::object();
        for (bool first = true;; first = false) {
            int c = skip_blanks();
            if (c == '}') break;
            if (c < 0) return stop(peek_fault("EOF while parsing an object"));
            if (!first) {
                if (c != ',') return stop(peek_fault("expected `,` or `}`"));
                eat();
                c = skip_blanks();
                if (c == '}') return stop(peek_fault("trailing comma"));
            }
            // Can only hold after a comma, since the end of the text was tested before it.
            if (c < 0) return stop(peek_fault("EOF while parsing a value"));
            if (c != '"') return stop(peek_fault("key must be a string"));
            eat();
            auto key = string_value();
            if (!key) return key;
            // Taken before the blanks ahead of the colon, so the place is just after the key's
            // closing quote.
            Member m{std::move(key->text), {}, here(), {}};
            c = skip_blanks();
            if (c < 0) return stop(peek_fault("EOF while parsing an object"));
            if (c != ':') return stop(peek_fault("expected `:`"));
            eat();
            auto value = parse_value();
            if (!value) return value;
            m.value = std::move(*value);
            // Blanks are skipped first so that m.after stands at the following comma or closing
            // brace. The record and map codecs give that place to faults of the value that have
            // none.
            skip_blanks();
            m.after = here();
            // Repeated keys are all kept, in order. What they mean is decided on reading:
            // RecordCodec refuses a repeated field, the map codec keeps the last.
            v.members.push_back(std::move(m));
        }
        eat();
        return v;
    }

    // After the opening quote; ends after the closing one.
    std::expected<Value, bool> string_value() {
        std::string out;
        // Start of the stretch of plain bytes not yet copied. It is copied in one go at an escape
        // or at the closing quote, so run must be set anew after each escape.
        std::size_t run = index_;
        for (;;) {
            int c = peek();
            if (c < 0) return stop(fault("EOF while parsing a string"));
            if (c == '"') {
                out.append(text_.substr(run, index_ - run));
                eat();
                bool ascii =
                    std::ranges::all_of(out, [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
                // Checked once on the whole string, after the closing quote was consumed, so the
                // fault's place is past the quote and not at the bad byte. Plain ASCII skips the
                // check.
                if (!ascii && !is_valid_utf8(out)) return stop(fault("invalid unicode code point"));
                return Value::from_string(std::move(out));
            }
            if (c == '\\') {
                out.append(text_.substr(run, index_ - run));
                eat();
                if (auto escaped = escape(out); !escaped) return std::unexpected(false);
                run = index_;
                continue;
            }
            eat();
            if (c < 0x20)
                return stop(fault("control character (\\u0000-\\u001F) found while parsing a string"));
        }
    }

    // Called with the backslash consumed. It appends the decoded bytes to out, and string_value
    // must have copied the pending run before, or they would land in the wrong order.
    std::expected<void, bool> escape(std::string& out) {
        int c = next();
        switch (c) {
            case -1:
                return stop(fault("EOF while parsing a string"));
            case '"':
                out += '"';
                return {};
            case '\\':
                out += '\\';
                return {};
            case '/':
                out += '/';
                return {};
            case 'b':
                out += '\b';
                return {};
            case 'f':
                out += '\f';
                return {};
            case 'n':
                out += '\n';
                return {};
            case 'r':
                out += '\r';
                return {};
            case 't':
                out += '\t';
                return {};
            case 'u':
                return unicode_escape(out);
            default:
                return stop(fault("invalid escape"));
        }
    }

    // Four hex digits are taken together; fewer than four bytes left is the end of the input.
    std::expected<std::uint16_t, bool> hex4() {
        // The subtraction cannot wrap, because index_ never passes the size. The bytes left are
        // consumed so that the place is the end of the text.
        if (text_.size() - index_ < 4) {
            while (index_ < text_.size()) eat();
            return stop(fault("EOF while parsing a string"));
        }
        std::uint16_t n = 0;
        bool valid = true;
        for (int i = 0; i < 4; ++i) {
            int c = next();
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            // A bad digit does not stop the loop: all four bytes are consumed first, so the fault
            // is placed after the fourth whichever one was wrong.
            if (digit < 0) valid = false;
            n = static_cast<std::uint16_t>(n * 16 + (digit < 0 ? 0 : digit));
        }
        if (!valid) return stop(fault("invalid escape"));
        return n;
    }

    std::expected<void, bool> unicode_escape(std::string& out) {
        auto first = hex4();
        if (!first) return std::unexpected(false);
        std::uint32_t code = *first;
        // A trailing surrogate cannot begin a pair, and on its own it has no UTF-8 form.
        if (code >= 0xDC00 && code <= 0xDFFF) return stop(fault("lone leading surrogate in hex escape"));
        if (code >= 0xD800 && code <= 0xDBFF) {
            // A leading surrogate must be followed by the escape of a trailing one.
            for (int expected : {'\\', 'u'}) {
                if (peek() < 0) return stop(fault("EOF while parsing a string"));
                if (next() != expected) return stop(fault("unexpected end of hex escape"));
            }
            auto second = hex4();
            if (!second) return std::unexpected(false);
            if (*second < 0xDC00 || *second > 0xDFFF)
                return stop(fault("lone leading surrogate in hex escape"));
            code = 0x10000 + ((code - 0xD800) << 10) + (*second - 0xDC00);
        }
        append_utf8(out, code);
        return {};
    }

    // Expects a code point up to 0x10FFFF that is no surrogate, which unicode_escape ensures.
    // U+20AC takes the three-byte form: E2, 82, AC.
    static void append_utf8(std::string& out, std::uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // At the first digit (after the minus sign, when there is one); ends after the last byte of
    // the number.
    std::expected<Value, bool> number(bool positive) {
        std::size_t begin = positive ? index_ : index_ - 1;
        int c = next();
        if (c < 0) return stop(fault("EOF while parsing a value"));
        if (c < '0' || c > '9') return stop(fault("invalid number"));
        bool integer = true;
        bool overflow = false;
        // Tells whether any digit before the exponent is not zero. A leading 0 stands alone, so
        // the first digit settles it for the integer part; fraction() updates it further.
        bool nonzero = c != '0';
        std::uint64_t n = static_cast<std::uint64_t>(c - '0');
        if (c == '0') {
            // Refuses leading zeros such as 01, placed at the second digit.
            if (int d = peek(); d >= '0' && d <= '9') return stop(peek_fault("invalid number"));
        } else {
            for (int d = peek(); d >= '0' && d <= '9'; d = peek()) {
                auto digit = static_cast<std::uint64_t>(d - '0');
                // Tests before multiplying, so n never wraps. 18446744073709551615 still fits;
                // with a final 6 the limit is 1844674407370955160, one less than n, and the number
                // becomes a float. The remaining digits are consumed all the same.
                if (n > (UINT64_MAX - digit) / 10)
                    overflow = true;
                else
                    n = n * 10 + digit;
                eat();
            }
        }
        if (peek() == '.') {
            integer = false;
            if (auto f = fraction(nonzero); !f) return std::unexpected(false);
        }
        if (int e = peek(); e == 'e' || e == 'E') {
            integer = false;
            if (auto f = exponent(nonzero); !f) return std::unexpected(false);
        }
        if (integer && !overflow) {
            if (positive) return Value::from_unsigned(n);
            // -0 and numbers below the signed range are floats.
            if (n != 0 && n <= static_cast<std::uint64_t>(INT64_MAX) + 1)
                return Value::from_signed(n == static_cast<std::uint64_t>(INT64_MAX) + 1
                                              ? INT64_MIN
                                              : -static_cast<std::int64_t>(n));
        }
        return float_number(begin);
    }

    std::expected<void, bool> fraction(bool& nonzero) {
        eat();
        bool any = false;
        for (int d = peek(); d >= '0' && d <= '9'; d = peek()) {
            any = true;
            nonzero = nonzero || d != '0';
            eat();
        }
        // At least one digit must follow the point: "1." at the end of the text is an unexpected
        // end, "1.x" an invalid number.
        if (!any) {
            if (peek() < 0) return stop(peek_fault("EOF while parsing a value"));
            return stop(peek_fault("invalid number"));
        }
        return {};
    }

    std::expected<void, bool> exponent(bool nonzero_significand) {
        eat();
        bool positive = true;
        if (int s = peek(); s == '+' || s == '-') {
            positive = s == '+';
            eat();
        }
        int c = next();
        if (c < 0) return stop(fault("EOF while parsing a value"));
        if (c < '0' || c > '9') return stop(fault("invalid number"));
        std::int64_t e = c - '0';
        // The value of e serves only to detect an extreme exponent; float_number reads the
        // exponent again from the text. Stopping above INT32_MAX also keeps e * 10 within 64 bits.
        for (int d = peek(); d >= '0' && d <= '9'; d = peek()) {
            eat();
            e = e * 10 + (d - '0');
            // Beyond the range of an exponent: infinity is refused, zero is kept.
            if (e > INT32_MAX) {
                // 1e9999999999 is refused here, while 0e9999999999 and 1e-9999999999 have their
                // other digits consumed and go on to float_number, where they read as zero.
                if (nonzero_significand && positive) return stop(fault("number out of range"));
                while (peek() >= '0' && peek() <= '9') eat();
                return {};
            }
        }
        return {};
    }

    std::expected<Value, bool> float_number(std::size_t begin) {
        // strtod needs a terminating null, which a view into the text does not have, hence the
        // copy.
        std::string digits(text_.substr(begin, index_ - begin));
        double d = std::strtod(digits.c_str(), nullptr);
        // Catches numbers whose exponent passed the check but whose value is too large for a
        // double, such as 1e400. Numbers too small are not refused.
        if (std::isinf(d)) return stop(fault("number out of range"));
        return Value::from_float(d);
    }
};

}  // namespace

Result<Value> parse_json(std::string_view text) {
    return Reader(text).document();
}

}  // namespace morvik::json
