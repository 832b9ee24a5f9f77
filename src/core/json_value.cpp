// JSON values: construction, lookup, equality and the in-memory form without positions.
#include "core/json_value.hpp"

#include <algorithm>
#include <map>

namespace morvik::json {

// The builders set the kind and the one payload field that goes with it, leaving the rest at their
// defaults. Lookup and equality look at the kind first and read only the matching field.
// without_positions rebuilds a whole tree recursively, so two objects that differ only in member
// order reach a common form that operator== can compare.
Value Value::from_bool(bool b) {
    Value v;
    v.kind = Kind::Bool;
    v.boolean = b;
    return v;
}

Value Value::from_unsigned(std::uint64_t n) {
    Value v;
    v.kind = Kind::Unsigned;
    v.unsigned_number = n;
    return v;
}

Value Value::from_signed(std::int64_t n) {
    // Zero and above become Unsigned because operator== compares kinds first: 5 built here must
    // equal 5 built by from_unsigned.
    if (n >= 0) return from_unsigned(static_cast<std::uint64_t>(n));
    Value v;
    v.kind = Kind::Signed;
    v.signed_number = n;
    return v;
}

Value Value::from_float(double d) {
    Value v;
    v.kind = Kind::Float;
    v.float_number = d;
    return v;
}

Value Value::from_string(std::string s) {
    Value v;
    v.kind = Kind::String;
    v.text = std::move(s);
    return v;
}

Value Value::array(std::vector<Value> items) {
    Value v;
    v.kind = Kind::Array;
    v.items = std::move(items);
    return v;
}

Value Value::object(std::vector<Member> members) {
    Value v;
    v.kind = Kind::Object;
    v.members = std::move(members);
    return v;
}

const Value* Value::find(std::string_view key) const {
    if (kind != Kind::Object) return nullptr;
    // Searching from the back makes the last duplicate win, as it does in without_positions.
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->key == key) return &it->value;
    return nullptr;
}

Value& Value::add(std::string key, Value value) {
    members.push_back(Member{std::move(key), std::move(value), {}, {}});
    // The reference may dangle once another add makes the vector reallocate.
    return members.back().value;
}

bool operator==(const Value& a, const Value& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Kind::Null:
            return true;
        case Kind::Bool:
            return a.boolean == b.boolean;
        case Kind::Unsigned:
            return a.unsigned_number == b.unsigned_number;
        case Kind::Signed:
            return a.signed_number == b.signed_number;
        case Kind::Float:
            // NaN is unequal even to itself, while 0.0 equals -0.0.
            return a.float_number == b.float_number;
        case Kind::String:
            return a.text == b.text;
        case Kind::Array:
            return a.items == b.items;
        case Kind::Object:
            // Order counts: {"a":1,"b":2} differs from {"b":2,"a":1}. The positions held in Member
            // are left out.
            return std::ranges::equal(a.members, b.members, [](const Member& x, const Member& y) {
                return x.key == y.key && x.value == y.value;
            });
    }
    return false;
}

Value without_positions(const Value& value) {
    Value out;
    out.kind = value.kind;
    out.boolean = value.boolean;
    out.unsigned_number = value.unsigned_number;
    out.signed_number = value.signed_number;
    out.float_number = value.float_number;
    out.text = value.text;
    for (const Value& item : value.items) out.items.push_back(without_positions(item));
    if (value.kind == Kind::Object) {
        std::map<std::string, Value> sorted;
        // Nested objects are sorted by the recursion; {"b":1,"a":2,"b":3} becomes {"a":2,"b":3}.
        for (const Member& m : value.members) sorted.insert_or_assign(m.key, without_positions(m.value));
        for (auto& [key, item] : sorted) out.add(key, std::move(item));
    }
    return out;
}

}  // namespace morvik::json
