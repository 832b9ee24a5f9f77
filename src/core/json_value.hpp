// A parsed JSON value that remembers where it stood in its text, and every object member in order,
// duplicates included, so that readers can refuse a repeated key and name the place of a fault.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvik::json {

// A place in the text as the reader reports it: 1-based line, and the number of bytes of that line
// consumed so far (so the 1-based column of the last byte read). Line 0: the value has no text
// (it was built in memory or came from elsewhere), and faults are reported without a place.
struct Position {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    bool known() const { return line != 0; }
    friend bool operator==(const Position&, const Position&) = default;
};

enum class Kind { Null, Bool, Unsigned, Signed, Float, String, Array, Object };

struct Member;

// One JSON value. Numbers keep the reader's three forms: a non-negative integer is Unsigned, a
// negative integer Signed, anything with a fraction or an exponent (and -0) Float.
struct Value {
    Kind kind = Kind::Null;
    bool boolean = false;
    std::uint64_t unsigned_number = 0;
    std::int64_t signed_number = 0;
    double float_number = 0;
    std::string text;             // String: valid UTF-8
    std::vector<Value> items;     // Array
    std::vector<Member> members;  // Object, in text order, duplicates kept
    Position start;               // just before the value's first byte
    Position end;                 // at the value's last byte

    static Value null() { return {}; }
    static Value from_bool(bool b);
    static Value from_unsigned(std::uint64_t n);
    static Value from_signed(std::int64_t n);  // negative numbers are Signed, others Unsigned
    static Value from_float(double d);
    static Value from_string(std::string s);
    static Value array(std::vector<Value> items = {});
    static Value object(std::vector<Member> members = {});

    bool is_null() const { return kind == Kind::Null; }
    bool is_object() const { return kind == Kind::Object; }
    // The member with this key (the last one when it is repeated), or null when there is none or
    // this is not an object.
    const Value* find(std::string_view key) const;
    // Appends a member to an object (no check for an existing key).
    Value& add(std::string key, Value value);

    // Structural equality; positions are ignored.
    friend bool operator==(const Value& a, const Value& b);
};

struct Member {
    std::string key;
    Value value;
    Position key_end{};  // at the closing quote of the key
    Position after{};    // after the value and the blanks that follow it, before `,` or `}`
};

// The same value as a parsed-in-memory record would be (as command arguments arrive): positions
// dropped, object keys sorted by byte value, a repeated key keeping its last value.
Value without_positions(const Value& value);

}  // namespace morvik::json
