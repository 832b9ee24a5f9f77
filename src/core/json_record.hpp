// Records as JSON: a record type is described once (its name, its fields in order) and that
// description both reads it (object form and positional array form) and writes it (keys in the
// declared order). Also named choices, internally tagged and untagged variants, lists and maps.
// API stable
//
// Usage:
//
//     struct Profile {
//         std::string id;
//         std::optional<std::string> ssh_key_path;   // absent or null: none
//         bool use_agent = false;
//         bool always_merge_commit = false;
//         Layer git;                                  // a record of its own
//     };
//     constexpr auto json_shape(json::Tag<Profile>) {  // beside the record, found by lookup
//         using json::field;
//         return json::record<Profile>("Profile",
//             field("id", &Profile::id),                        // required
//             field("ssh_key_path", &Profile::ssh_key_path),    // std::optional: absent or null
//             field("use_agent", &Profile::use_agent),
//             field("always_merge_commit", &Profile::always_merge_commit).or_default(),
//             field("git", &Profile::git).or_default().omit_when_empty());
//     }
//
//     enum class Mode { Off, Ask, Allow };
//     constexpr auto json_shape(json::Tag<Mode>) {
//         return json::choices<Mode>("Mode", {{"off", Mode::Off}, {"ask", Mode::Ask},
//                                             {"allow", Mode::Allow}});
//     }
//
//     using CheckoutTarget = std::variant<BranchTarget, RemoteTarget, CommitTarget>;
//     constexpr auto json_shape(json::Tag<CheckoutTarget>) {  // in the alternatives' namespace
//         return json::tagged<CheckoutTarget>("CheckoutTarget", "kind",
//                                            {"branch", "remote", "commit"});
//     }
//     // json::untagged<V>("RepoRules"): the first alternative of V that reads the value.
//
//     Result<Profile> p = json::read_json<Profile>(bytes);  // cause " at line L column C"
//     std::string stored = json::write_json(*p, json::Layout::Pretty);
//     Result<std::uint32_t> n = json::decode<std::uint32_t>(argument);  // cause without place
//
// Built in: bool, std::string, integers (u8..u64, i8..i64), double, std::optional<T> (null is
// none), std::vector<T>, std::map<std::string, T> (a repeated key keeps its last value), and
// json::Value itself (passed through unchanged; nlohmann::json and nlohmann::ordered_json too, with
// core/json_nlohmann.hpp). For a command argument, is_optional<T> tells whether an absent key is
// none; decode the key's value with decode<T>. A type of another kind gets a Codec<T>
// specialization with `static Decoded<T> decode(const Value&, Context)` and
// `static Value encode(const T&)`.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/json_decode_error.hpp"
#include "core/json_reader.hpp"
#include "core/json_value.hpp"
#include "core/json_writer.hpp"
#include "core/result.hpp"

namespace morvik::json {

template <class T>
struct Tag {};

template <class T>
using Decoded = std::expected<T, DecodeError>;

template <class T>
struct Codec;

// ---- describing records -------------------------------------------------------------------

// One field of record C: its key and member. A field is required unless its member is a
// std::optional (then it may be absent or null in the object form) or it is marked or_default()
// (then an absent key, or an array form that stops before it, keeps the member's initial value).
template <class C, class M>
struct Field {
    using Record = C;
    using Member = M;
    std::string_view key;
    M C::*member;
    bool has_default = false;
    bool (*omit)(const M&) = nullptr;

    constexpr Field or_default() const {
        Field f = *this;
        f.has_default = true;
        return f;
    }
    // Not written when the predicate holds.
    constexpr Field omit_when(bool (*predicate)(const M&)) const {
        Field f = *this;
        f.omit = predicate;
        return f;
    }
    constexpr Field omit_when_empty() const {
        return omit_when([](const M& m) { return m.empty(); });
    }
    constexpr Field omit_when_none() const {
        return omit_when([](const M& m) { return !m.has_value(); });
    }
};

template <class C, class M>
constexpr Field<C, M> field(std::string_view key, M C::*member) {
    return {key, member};
}

template <class C, class... Fields>
struct RecordShape {
    std::string_view name;  // faults say "struct {name}"
    std::tuple<Fields...> fields;
};

template <class C, class... Fields>
constexpr RecordShape<C, Fields...> record(std::string_view name, Fields... fields) {
    return {name, std::tuple<Fields...>{fields...}};
}

template <class E>
struct Choice {
    std::string_view name;
    E value;
};

// A named choice: written as its name; read from the name, or from an object whose single key is
// the name and whose value is null.
template <class E, std::size_t N>
struct ChoiceShape {
    std::string_view name;
    std::array<Choice<E>, N> choices;
};

template <class E, std::size_t N>
constexpr ChoiceShape<E, N> choices(std::string_view name, const Choice<E> (&choices)[N]) {
    ChoiceShape<E, N> shape{name, {}};
    for (std::size_t i = 0; i < N; ++i) shape.choices[i] = choices[i];
    return shape;
}

// A std::variant written as an object whose `tag` key names the alternative (names in the order
// of the variant's alternatives) and whose other keys are that alternative's fields.
template <class V, std::size_t N>
struct TaggedShape {
    std::string_view name;
    std::string_view tag;
    std::array<std::string_view, N> names;
};

template <class V, std::size_t N>
constexpr TaggedShape<V, N> tagged(std::string_view name, std::string_view tag,
                                   const std::string_view (&names)[N]) {
    std::array<std::string_view, N> a{};
    for (std::size_t i = 0; i < N; ++i) a[i] = names[i];
    return {name, tag, a};
}

// A std::variant read as the first alternative that accepts the value, written as the held one.
template <class V>
struct UntaggedShape {
    std::string_view name;
};

template <class V>
constexpr UntaggedShape<V> untagged(std::string_view name) {
    return {name};
}

// ---- reading and writing ------------------------------------------------------------------

template <class T>
concept Described = requires {
    json_shape(Tag<T>{});
};

// Whether T is a std::optional: an absent argument or field of such a type is none.
template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

template <class T>
Decoded<T> decode_value(const Value& value, Context context) {
    return Codec<T>::decode(value, context);
}

template <class T>
Value encode(const T& t) {
    return Codec<T>::encode(t);
}

// The value read as a T; the fault's text carries its place when the value came from text.
template <class T>
Result<T> decode(const Value& value) {
    auto decoded = decode_value<T>(value, Context{value.end.known()});
    if (!decoded) return fail(decoded.error().text());
    return std::move(*decoded);
}

// Parses the text and reads it as a T: syntax faults first, then the record's faults, all with
// " at line {L} column {C}".
template <class T>
Result<T> read_json(std::string_view text) {
    auto value = parse_json(text);
    if (!value) return fail(value.error());
    return decode<T>(*value);
}

template <class T>
requires(!std::same_as<T, Value>) std::string write_json(const T& t, Layout layout) {
    return write_json(encode(t), layout);
}

// ---- built-in codecs ----------------------------------------------------------------------

template <>
struct Codec<Value> {
    static Decoded<Value> decode(const Value& v, Context) { return v; }
    static Value encode(const Value& v) { return v; }
};

template <>
struct Codec<bool> {
    static Decoded<bool> decode(const Value& v, Context c) {
        if (v.kind != Kind::Bool) return std::unexpected(invalid_type(v, "a boolean", c));
        return v.boolean;
    }
    static Value encode(bool b) { return Value::from_bool(b); }
};

template <>
struct Codec<std::string> {
    static Decoded<std::string> decode(const Value& v, Context c) {
        if (v.kind != Kind::String) return std::unexpected(invalid_type(v, "a string", c));
        return v.text;
    }
    static Value encode(const std::string& s) { return Value::from_string(s); }
};

namespace detail {

template <class I>
constexpr std::string_view integer_name() {
    constexpr bool s = std::is_signed_v<I>;
    switch (sizeof(I)) {
        case 1:
            return s ? "i8" : "u8";
        case 2:
            return s ? "i16" : "u16";
        case 4:
            return s ? "i32" : "u32";
        default:
            return s ? "i64" : "u64";
    }
}

}  // namespace detail

template <class I>
requires(std::integral<I> && !std::same_as<I, bool> && !std::same_as<I, char>) struct Codec<I> {
    static Decoded<I> decode(const Value& v, Context c) {
        constexpr auto name = detail::integer_name<I>();
        if (v.kind == Kind::Unsigned) {
            if (std::in_range<I>(v.unsigned_number)) return static_cast<I>(v.unsigned_number);
            return std::unexpected(invalid_value(v, name, c));
        }
        if (v.kind == Kind::Signed) {
            if (std::in_range<I>(v.signed_number)) return static_cast<I>(v.signed_number);
            return std::unexpected(invalid_value(v, name, c));
        }
        return std::unexpected(invalid_type(v, name, c));
    }
    static Value encode(I i) {
        if constexpr (std::is_signed_v<I>)
            return Value::from_signed(i);
        else
            return Value::from_unsigned(i);
    }
};

template <>
struct Codec<double> {
    static Decoded<double> decode(const Value& v, Context c) {
        switch (v.kind) {
            case Kind::Unsigned:
                return static_cast<double>(v.unsigned_number);
            case Kind::Signed:
                return static_cast<double>(v.signed_number);
            case Kind::Float:
                return v.float_number;
            default:
                return std::unexpected(invalid_type(v, "f64", c));
        }
    }
    static Value encode(double d) { return Value::from_float(d); }
};

template <class T>
struct Codec<std::optional<T>> {
    static Decoded<std::optional<T>> decode(const Value& v, Context c) {
        if (v.is_null()) return std::optional<T>{};
        auto inner = decode_value<T>(v, c);
        if (!inner) return std::unexpected(std::move(inner.error()));
        return std::optional<T>{std::move(*inner)};
    }
    static Value encode(const std::optional<T>& o) { return o ? json::encode(*o) : Value::null(); }
};

template <class T>
struct Codec<std::vector<T>> {
    static Decoded<std::vector<T>> decode(const Value& v, Context c) {
        if (v.kind != Kind::Array) return std::unexpected(invalid_type(v, "a sequence", c));
        std::vector<T> out;
        out.reserve(v.items.size());
        for (std::size_t i = 0; i < v.items.size(); ++i) {
            auto item = decode_value<T>(v.items[i], c);
            if (!item) {
                // A fault without a place is placed where the reader stands once the element
                // is behind it: past the following comma, or past the closing bracket.
                Position at = i + 1 < v.items.size() ? v.items[i + 1].start : v.end;
                return std::unexpected(placed(std::move(item.error()), at, c));
            }
            out.push_back(std::move(*item));
        }
        return out;
    }
    static Value encode(const std::vector<T>& list) {
        Value out = Value::array();
        out.items.reserve(list.size());
        for (const auto& item : list) out.items.push_back(json::encode(item));
        return out;
    }
};

template <class T>
struct Codec<std::map<std::string, T>> {
    static Decoded<std::map<std::string, T>> decode(const Value& v, Context c) {
        if (v.kind != Kind::Object) return std::unexpected(invalid_type(v, "a map", c));
        std::map<std::string, T> out;
        for (std::size_t i = 0; i < v.members.size(); ++i) {
            const Member& m = v.members[i];
            auto item = decode_value<T>(m.value, c);
            if (!item) {
                Position at = i + 1 < v.members.size() ? m.after : v.end;
                return std::unexpected(placed(std::move(item.error()), at, c));
            }
            out.insert_or_assign(m.key, std::move(*item));
        }
        return out;
    }
    static Value encode(const std::map<std::string, T>& map) {
        Value out = Value::object();
        out.members.reserve(map.size());
        for (const auto& [key, item] : map) out.add(key, json::encode(item));
        return out;
    }
};

// ---- described types ----------------------------------------------------------------------

namespace detail {

template <class F>
constexpr bool may_be_absent(const F& f) {
    return f.has_default || is_optional<typename F::Member>;
}

// Reads one field's value into the record; a fault without a place gets the one the reader
// reports after the member.
template <class F>
std::expected<void, DecodeError> read_field(const F& f, typename F::Record& out, const Value& v,
                                            Position fault_at, Context c) {
    auto decoded = decode_value<typename F::Member>(v, c);
    if (!decoded) return std::unexpected(placed(std::move(decoded.error()), fault_at, c));
    out.*(f.member) = std::move(*decoded);
    return {};
}

template <class C, class... Fields>
struct RecordCodec {
    using Shape = RecordShape<C, Fields...>;
    static constexpr std::size_t count = sizeof...(Fields);

    static std::string struct_name(const Shape& s) { return "struct " + std::string(s.name); }

    static Decoded<C> decode(const Shape& s, const Value& v, Context c) {
        if (v.kind == Kind::Object) return from_object(s, v, c);
        if (v.kind == Kind::Array) return from_array(s, v, c);
        return std::unexpected(invalid_type(v, struct_name(s), c));
    }

    static Decoded<C> from_object(const Shape& s, const Value& v, Context c) {
        C out{};
        std::array<bool, count> seen{};
        for (std::size_t i = 0; i < v.members.size(); ++i) {
            const Member& m = v.members[i];
            std::size_t index = index_of(s, m.key);
            if (index == count) continue;  // a key the record does not have is skipped
            if (seen[index]) return std::unexpected(duplicate_field(m.key, c.at(m.key_end)));
            seen[index] = true;
            Position fault_at = i + 1 < v.members.size() ? m.after : v.end;
            auto read = read_at(s, index, out, m.value, fault_at, c);
            if (!read) return std::unexpected(std::move(read.error()));
        }
        auto missing = first_missing(s, seen);
        if (missing) return std::unexpected(missing_field(*missing, c.at(v.end)));
        return out;
    }

    static Decoded<C> from_array(const Shape& s, const Value& v, Context c) {
        C out{};
        std::size_t given = v.items.size();
        for (std::size_t index = 0; index < count; ++index) {
            if (index >= given) {
                if (has_default_at(s, index)) continue;
                return std::unexpected(invalid_length(
                    index, struct_name(s) + " with " + std::to_string(count) + " elements", c.at(v.end)));
            }
            Position fault_at = index + 1 < given ? v.items[index + 1].start : v.end;
            auto read = read_at(s, index, out, v.items[index], fault_at, c);
            if (!read) return std::unexpected(std::move(read.error()));
        }
        if (given > count) {
            // From text the reader expects the closing bracket where the extra value starts;
            // a value in memory reports its length.
            if (c.positioned) {
                Position p = v.items[count].start;
                return std::unexpected(syntax_fault("trailing characters", {p.line, p.column + 1}));
            }
            return std::unexpected(invalid_length(given, "fewer elements in array", {}));
        }
        return out;
    }

    static std::size_t index_of(const Shape& s, std::string_view key) {
        std::size_t found = count;
        std::size_t i = 0;
        std::apply([&](const auto&... f) { ((found == count&& f.key == key ? found = i : 0, ++i), ...); },
                   s.fields);
        return found;
    }

    static std::optional<std::string_view> first_missing(const Shape& s,
                                                         const std::array<bool, count>& seen) {
        std::optional<std::string_view> missing;
        std::size_t i = 0;
        std::apply(
            [&](const auto&... f) {
                ((!missing && !seen[i] && !may_be_absent(f) ? (missing = f.key, 0) : 0, ++i), ...);
            },
            s.fields);
        return missing;
    }

    static bool has_default_at(const Shape& s, std::size_t index) {
        bool result = false;
        std::size_t i = 0;
        std::apply([&](const auto&... f) { ((i == index ? result = f.has_default : 0, ++i), ...); },
                   s.fields);
        return result;
    }

    static std::expected<void, DecodeError> read_at(const Shape& s, std::size_t index, C& out, const Value& v,
                                                    Position fault_at, Context c) {
        std::expected<void, DecodeError> result;
        std::size_t i = 0;
        std::apply(
            [&](const auto&... f) {
                ((i == index ? (result = read_field(f, out, v, fault_at, c), 0) : 0, ++i), ...);
            },
            s.fields);
        return result;
    }

    static Value encode(const Shape& s, const C& record) {
        Value out = Value::object();
        out.members.reserve(count);  // each growth would move every member written so far
        std::apply(
            [&](const auto&... f) {
                ((f.omit && f.omit(record.*(f.member))
                      ? void()
                      : void(out.add(std::string(f.key), json::encode(record.*(f.member))))),
                 ...);
            },
            s.fields);
        return out;
    }
};

template <class E, std::size_t N>
struct ChoiceCodec {
    using Shape = ChoiceShape<E, N>;

    static std::array<std::string_view, N> names(const Shape& s) {
        std::array<std::string_view, N> out{};
        for (std::size_t i = 0; i < N; ++i) out[i] = s.choices[i].name;
        return out;
    }

    static const Choice<E>* lookup(const Shape& s, std::string_view name) {
        for (const auto& choice : s.choices)
            if (choice.name == name) return &choice;
        return nullptr;
    }

    static Decoded<E> named(const Shape& s, std::string_view name, Position at) {
        if (const auto* choice = lookup(s, name)) return choice->value;
        auto all = names(s);
        return std::unexpected(unknown_variant(name, all, at));
    }

    static Decoded<E> decode(const Shape& s, const Value& v, Context c) {
        if (v.kind == Kind::String) return named(s, v.text, c.at(v.end));
        if (v.kind == Kind::Object) return c.positioned ? from_text_object(s, v) : from_plain_object(s, v);
        if (c.positioned) {
            // From text the reader looks for a name or an object and finds neither.
            return std::unexpected(syntax_fault("expected value", {v.start.line, v.start.column + 1}));
        }
        return std::unexpected(invalid_type(v, "string or map", c));
    }

    static Decoded<E> from_text_object(const Shape& s, const Value& v) {
        Context c{true};
        if (v.members.empty()) return std::unexpected(syntax_fault("expected value", v.end));
        const Member& m = v.members.front();
        auto choice = named(s, m.key, m.key_end);
        if (!choice) return choice;
        if (!m.value.is_null()) return std::unexpected(invalid_type(m.value, "unit", c));
        if (v.members.size() > 1) return std::unexpected(syntax_fault("expected value", m.after));
        return choice;
    }

    static Decoded<E> from_plain_object(const Shape& s, const Value& v) {
        Context c{false};
        if (v.members.size() != 1) return std::unexpected(invalid_value(v, "map with a single key", c));
        const Member& m = v.members.front();
        auto choice = named(s, m.key, {});
        if (!choice) return choice;
        if (!m.value.is_null()) return std::unexpected(invalid_type(m.value, "unit", c));
        return choice;
    }

    static Value encode(const Shape& s, E e) {
        for (const auto& choice : s.choices)
            if (choice.value == e) return Value::from_string(std::string(choice.name));
        return Value::null();
    }
};

template <class V>
struct VariantTraits;
template <class... A>
struct VariantTraits<std::variant<A...>> {
    using Base = std::variant<A...>;
    static constexpr std::size_t count = sizeof...(A);
};

template <class V>
using VariantBase = typename VariantTraits<V>::Base;

// Decodes alternative `index` of the variant.
template <class V, std::size_t... I>
Decoded<V> decode_alternative(std::size_t index, const Value& v, Context c, std::index_sequence<I...>) {
    using Base = VariantBase<V>;
    Decoded<V> result = std::unexpected(DecodeError{});
    ((index == I ? (void)(result = [&]() -> Decoded<V> {
         auto alt = decode_value<std::variant_alternative_t<I, Base>>(v, c);
         if (!alt) return std::unexpected(std::move(alt.error()));
         return V{std::in_place_index<I>, std::move(*alt)};
     }())
                 : void()),
     ...);
    return result;
}

template <class V, std::size_t N>
struct TaggedCodec {
    using Shape = TaggedShape<V, N>;

    static Decoded<V> decode(const Shape& s, const Value& v, Context c) {
        if (v.kind != Kind::Object) {
            return std::unexpected(invalid_type(v, "internally tagged enum " + std::string(s.name), c));
        }
        std::optional<std::size_t> chosen;
        for (const Member& m : v.members) {
            if (m.key != s.tag) continue;
            if (chosen) return std::unexpected(duplicate_field(s.tag, c.at(m.key_end)));
            auto index = variant_index(s, m.value, c);
            if (!index) return std::unexpected(std::move(index.error()));
            chosen = *index;
        }
        if (!chosen) return std::unexpected(missing_field(s.tag, c.at(v.end)));
        // The variant's own fields are read from what the reader buffered: no places.
        return decode_alternative<V>(*chosen, v, Context{false},
                                     std::make_index_sequence<VariantTraits<VariantBase<V>>::count>{});
    }

    static Decoded<std::size_t> variant_index(const Shape& s, const Value& tag, Context c) {
        if (tag.kind != Kind::String) return std::unexpected(invalid_type(tag, "variant identifier", c));
        for (std::size_t i = 0; i < N; ++i)
            if (s.names[i] == tag.text) return i;
        return std::unexpected(unknown_variant(tag.text, s.names, c.at(tag.end)));
    }

    static Value encode(const Shape& s, const V& value) {
        const VariantBase<V>& base = value;
        Value out = Value::object();
        out.add(std::string(s.tag), Value::from_string(std::string(s.names[base.index()])));
        Value fields = std::visit([](const auto& alt) { return json::encode(alt); }, base);
        for (auto& m : fields.members) out.members.push_back(std::move(m));
        return out;
    }
};

template <class V>
struct UntaggedCodec {
    using Shape = UntaggedShape<V>;

    static Decoded<V> decode(const Shape& s, const Value& v, Context) {
        constexpr std::size_t count = VariantTraits<VariantBase<V>>::count;
        for (std::size_t i = 0; i < count; ++i) {
            auto alt = decode_alternative<V>(i, v, Context{false}, std::make_index_sequence<count>{});
            if (alt) return alt;
        }
        return std::unexpected(
            DecodeError{"data did not match any variant of untagged enum " + std::string(s.name), {}});
    }

    static Value encode(const Shape&, const V& value) {
        const VariantBase<V>& base = value;
        return std::visit([](const auto& alt) { return json::encode(alt); }, base);
    }
};

template <class Shape>
struct ShapeCodec;
template <class C, class... F>
struct ShapeCodec<RecordShape<C, F...>> : RecordCodec<C, F...> {};
template <class E, std::size_t N>
struct ShapeCodec<ChoiceShape<E, N>> : ChoiceCodec<E, N> {};
template <class V, std::size_t N>
struct ShapeCodec<TaggedShape<V, N>> : TaggedCodec<V, N> {};
template <class V>
struct ShapeCodec<UntaggedShape<V>> : UntaggedCodec<V> {};

}  // namespace detail

template <Described T>
struct Codec<T> {
    static constexpr auto shape = json_shape(Tag<T>{});
    using Impl = detail::ShapeCodec<std::remove_cvref_t<decltype(shape)>>;
    static Decoded<T> decode(const Value& v, Context c) { return Impl::decode(shape, v, c); }
    static Value encode(const T& t) { return Impl::encode(shape, t); }
};

}  // namespace morvik::json
