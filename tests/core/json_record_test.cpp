/*
 * Declares small records, choices and variants, then checks how they are read from and written to
 * JSON. Each type has a json_shape() overload that names its parts, and read_json(), decode() and
 * write_json() work from those shapes. read_json() takes stored text and can add a line and column
 * to a fault, while decode() takes a value that is already parsed and names the fault alone.
 * Messages and written text are compared whole, so renaming or reordering a field in a shape
 * changes the expected results too.
 */
#include "core/json_record.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json_nlohmann.hpp"

namespace records {

namespace json = morvik::json;

struct Layer {
    std::map<std::string, std::string> values;
    std::map<std::string, std::string> raw;
    // Both maps must be empty before a `git` field marked omit_when_empty() is left out. A layer
    // with only `values` filled is written in full, including `"raw": {}`.
    bool empty() const { return values.empty() && raw.empty(); }
    friend bool operator==(const Layer&, const Layer&) = default;
};
// Being declared in the same namespace as the record lets argument-dependent lookup find this
// overload through the template argument of Tag.
constexpr auto json_shape(json::Tag<Layer>) {
    return json::record<Layer>("Layer", json::field("values", &Layer::values).or_default(),
                               json::field("raw", &Layer::raw).or_default());
}

struct Profile {
    std::string id;
    std::optional<std::string> ssh_key_path;
    bool use_agent = false;
    std::optional<std::string> author_name;
    bool always_merge_commit = false;
    Layer git;
    friend bool operator==(const Profile&, const Profile&) = default;
};
constexpr auto json_shape(json::Tag<Profile>) {
    using json::field;
    // The order here is also the order of the array form and of the written keys. `id` and
    // `use_agent` must be present in an object, whereas a missing `ssh_key_path` reads as nullopt
    // because it is optional. The array form is stricter: it may stop only where the remaining
    // fields have or_default(), so at least three elements are needed.
    return json::record<Profile>(
        "Profile", field("id", &Profile::id), field("ssh_key_path", &Profile::ssh_key_path),
        field("use_agent", &Profile::use_agent), field("author_name", &Profile::author_name).or_default(),
        field("always_merge_commit", &Profile::always_merge_commit).or_default(),
        field("git", &Profile::git).or_default().omit_when_empty());
}

struct Library {
    std::vector<Profile> profiles;
    std::vector<std::string> tags;
    Layer git;
    friend bool operator==(const Library&, const Library&) = default;
};
constexpr auto json_shape(json::Tag<Library>) {
    using json::field;
    // An empty `tags` is still written as `[]` and is required on reading; only `git` may be
    // absent in both directions.
    return json::record<Library>("Library", field("profiles", &Library::profiles),
                                 field("tags", &Library::tags),
                                 field("git", &Library::git).or_default().omit_when_empty());
}

enum class Mode { Off, Ask, Allow };
constexpr auto json_shape(json::Tag<Mode>) {
    // Three names give the message wording "expected one of `off`, `ask`, `allow`"; the two
    // choices below have fewer names and get other wordings.
    return json::choices<Mode>("Mode", {{"off", Mode::Off}, {"ask", Mode::Ask}, {"allow", Mode::Allow}});
}
enum class Side { Ours, Theirs };
constexpr auto json_shape(json::Tag<Side>) {
    // Two names are joined as "expected `ours` or `theirs`".
    return json::choices<Side>("Side", {{"ours", Side::Ours}, {"theirs", Side::Theirs}});
}
enum class Only { One };
constexpr auto json_shape(json::Tag<Only>) {
    // A single name stands alone, as in "expected `one`".
    return json::choices<Only>("Only", {{"one", Only::One}});
}

struct ListLocks {
    // A variant can be compared only if each of its alternatives can, so even this record without
    // fields needs an equality operator.
    friend bool operator==(const ListLocks&, const ListLocks&) = default;
};
constexpr auto json_shape(json::Tag<ListLocks>) {
    return json::record<ListLocks>("ListLocks");
}
struct Unlock {
    std::string path;
    bool force = false;
    friend bool operator==(const Unlock&, const Unlock&) = default;
};
constexpr auto json_shape(json::Tag<Unlock>) {
    return json::record<Unlock>("Unlock", json::field("path", &Unlock::path),
                                json::field("force", &Unlock::force));
}
using LockAction = std::variant<ListLocks, Unlock>;
constexpr auto json_shape(json::Tag<LockAction>) {
    // The tag names pair with the variant's alternatives by position: `list` is index 0,
    // ListLocks, and `unlock` is index 1, Unlock. Reordering one side alone would read objects
    // into the wrong type.
    return json::tagged<LockAction>("LockAction", "kind", {"list", "unlock"});
}

using Rules = std::map<std::string, Mode>;
using RepoRules = std::variant<Mode, Rules>;  // a preset name, or the rules themselves
constexpr auto json_shape(json::Tag<RepoRules>) {
    // Nothing in the JSON says which alternative is meant, so the content decides. A failed match
    // reports only the name given here, not why each alternative was refused.
    return json::untagged<RepoRules>("RepoRules");
}

struct Holder {
    std::optional<Mode> mode;
    std::vector<LockAction> actions;
    nlohmann::json raw;
    json::Value value;
};
constexpr auto json_shape(json::Tag<Holder>) {
    using json::field;
    // `mode` disappears from the output when it is nullopt, unlike a plain optional field such as
    // `ssh_key_path`, which is written as null.
    return json::record<Holder>("Holder", field("mode", &Holder::mode).omit_when_none(),
                                field("actions", &Holder::actions).or_default(),
                                field("raw", &Holder::raw).or_default(),
                                field("value", &Holder::value).or_default());
}

}  // namespace records

using namespace morvik::json;
using records::Library;
using records::Profile;

namespace {

// As the window shell hands an argument over: parsed, without places.
Value argument(std::string_view text) {
    auto parsed = parse_json(text);
    // ASSERT macros return without a value and so cannot be used in this function. Bad text is
    // recorded as a failure here and the caller goes on with a default Value.
    EXPECT_TRUE(parsed.has_value()) << parsed.error();
    return without_positions(parsed.value_or(Value{}));
}

// Gives the message from reading stored text. A text that is wrongly accepted yields "(read)",
// which then fails the comparison with the expected message instead of dereferencing a missing
// error.
template <class T>
std::string stored_error(std::string_view text) {
    auto read = read_json<T>(text);
    return read ? "(read)" : read.error();
}

// The counterpart for values without places: a fault that both report in the same words lacks the
// "at line ... column ..." ending here.
template <class T>
std::string argument_error(std::string_view text) {
    auto read = decode<T>(argument(text));
    return read ? "(read)" : read.error();
}

}  // namespace

TEST(ReadRecord, ReadsTheObjectFormWithDefaultsAndSkipsUnknownKeys) {
    auto p = read_json<Profile>(R"({"id":"p","x":{"deep":[1,{"y":null}]},"use_agent":true,"z":1e400})");
    // The cause is `1e400` under the unknown key `z`, which is out of range for a number.
    ASSERT_FALSE(p.has_value());  // a value that is skipped must still be JSON
    p = read_json<Profile>(R"({"id":"p","x":{"deep":[1,{"y":null}]},"use_agent":true,"ssh_key_path":null})");
    ASSERT_TRUE(p.has_value()) << p.error();
    // The nested value under the unknown key `x` leaves no trace, and the fields absent from the
    // text hold their defaults.
    EXPECT_EQ(*p, (Profile{"p", std::nullopt, true, std::nullopt, false, {}}));
}

TEST(ReadRecord, RefusesStoredRecordsWithTheCauseAndPlace) {
    // The place depends on the fault. A scalar of the wrong type is placed at its end: the 5 in
    // `{"id":5` is column 7. A list or map of the wrong type is placed just before its opening
    // bracket: column 43 for `"values":[]`, whose bracket is column 44. A missing field is placed
    // at the closing brace, and a duplicate at the end of the repeated key. or_default() covers an
    // absent field only, so an explicit null for a boolean is still refused.
    const struct {
        std::string text, error;
    } cases[] = {
        {R"({"id":"p"})", "missing field `use_agent` at line 1 column 10"},
        {R"({"id":"p","use_agent":null})", "invalid type: null, expected a boolean at line 1 column 26"},
        {R"({"id":5,"use_agent":true})", "invalid type: integer `5`, expected a string at line 1 column 7"},
        {R"({"id":"p","use_agent":true,"id":"q"})", "duplicate field `id` at line 1 column 31"},
        {R"({"id":"p","use_agent":true,"always_merge_commit":null})",
         "invalid type: null, expected a boolean at line 1 column 53"},
        {R"({"id":"p","use_agent":true,"git":5})",
         "invalid type: integer `5`, expected struct Layer at line 1 column 34"},
        {R"({"id":"p","use_agent":true,"git":{"values":[]}})",
         "invalid type: sequence, expected a map at line 1 column 43"},
        {R"({"id":"p","use_agent":true,"git":{"values":{"a":1}}})",
         "invalid type: integer `1`, expected a string at line 1 column 49"},
        {R"(["p",null])", "invalid length 2, expected struct Profile with 6 elements at line 1 column 10"},
        {R"(["p"])", "invalid length 1, expected struct Profile with 6 elements at line 1 column 5"},
        {R"(["p",null,true,null,false,{},1])", "trailing characters at line 1 column 30"},
        {"5", "invalid type: integer `5`, expected struct Profile at line 1 column 1"},
        {R"("x")", "invalid type: string \"x\", expected struct Profile at line 1 column 3"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{\"id\":\"p\",\"use_agent\":true} x", "trailing characters at line 1 column 29"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stored_error<Profile>(c.text), c.error);
    }
}

TEST(ReadRecord, PlacesFaultsOfNestedRecords) {
    // Places are counted in the whole text, not from the start of the inner record. In the first
    // case the profile opens at column 14 and its closing brace is column 23. The "3 elements" in
    // the last message include `git`, although that one may be left out.
    const struct {
        std::string text, error;
    } cases[] = {
        {R"({"profiles":[{"id":"p"}],"tags":[]})", "missing field `use_agent` at line 1 column 23"},
        {"{\n  \"profiles\": [\n    {\"id\": \"p\"}\n  ],\n  \"tags\": []\n}",
         "missing field `use_agent` at line 3 column 15"},
        {R"({"profiles":{}})", "invalid type: map, expected a sequence at line 1 column 12"},
        {R"({"profiles": [] ,"tags":["a",2]})",
         "invalid type: integer `2`, expected a string at line 1 column 30"},
        {R"({"profiles":[]})", "missing field `tags` at line 1 column 15"},
        {R"([[]])", "invalid length 1, expected struct Library with 3 elements at line 1 column 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stored_error<Library>(c.text), c.error);
    }
}

TEST(ReadRecord, ReadsTheArrayFormUpToItsDefaults) {
    // Three elements are the shortest accepted form, since the three fields after `use_agent` have
    // defaults.
    auto short_form = read_json<Profile>(R"(["p",null,true])");
    ASSERT_TRUE(short_form.has_value()) << short_form.error();
    EXPECT_EQ(*short_form, (Profile{"p", std::nullopt, true, std::nullopt, false, {}}));
    auto full = read_json<Profile>(R"(["p","k",false,"Ann",true,{"values":{"a":"b"}}])");
    ASSERT_TRUE(full.has_value()) << full.error();
    EXPECT_EQ(*full, (Profile{"p", "k", false, "Ann", true, {{{"a", "b"}}, {}}}));
    // With the whole array at hand, decode() can report its length of 7. read_json() instead stops
    // at the seventh element and calls it trailing characters.
    EXPECT_EQ(argument_error<Profile>(R"(["p",null,true,null,false,{},1])"),
              "invalid length 7, expected fewer elements in array");
    EXPECT_EQ(argument_error<Profile>(R"(["p",null])"),
              "invalid length 2, expected struct Profile with 6 elements");
}

TEST(ReadArgument, DecodesEachArgumentTypeOrNamesTheFault) {
    // The fallbacks given to value_or() differ from the expected values, so a failed decode cannot
    // pass for a good one.
    EXPECT_EQ(decode<std::uint32_t>(argument("4294967295")).value_or(0), 4294967295u);
    EXPECT_EQ(decode<std::uint64_t>(argument("18446744073709551615")).value_or(0), UINT64_MAX);
    EXPECT_EQ(decode<std::string>(argument(R"("")")).value_or("x"), "");
    // The fallback "x" tells a failed decode apart from a null that was read as nullopt.
    EXPECT_EQ(decode<std::optional<std::string>>(argument("null")).value_or("x"), std::nullopt);
    EXPECT_EQ(decode<std::int64_t>(argument("-5")).value_or(0), -5);
    EXPECT_EQ(decode<double>(argument("5")).value_or(0), 5.0);
    const struct {
        std::string error, expected;
    } cases[] = {
        {argument_error<std::uint32_t>("4294967296"), "invalid value: integer `4294967296`, expected u32"},
        {argument_error<std::uint32_t>("-1"), "invalid value: integer `-1`, expected u32"},
        {argument_error<std::uint32_t>("5.0"), "invalid type: floating point `5.0`, expected u32"},
        {argument_error<std::uint32_t>("1e3"), "invalid type: floating point `1000.0`, expected u32"},
        {argument_error<std::uint32_t>(R"("5")"), "invalid type: string \"5\", expected u32"},
        {argument_error<std::uint64_t>("18446744073709551616"),
         "invalid type: floating point `1.8446744073709552e19`, expected u64"},
        {argument_error<std::uint64_t>("5.0"), "invalid type: floating point `5.0`, expected u64"},
        {argument_error<std::uint64_t>(R"("5")"), "invalid type: string \"5\", expected u64"},
        {argument_error<std::uint8_t>("256"), "invalid value: integer `256`, expected u8"},
        {argument_error<std::int64_t>("9223372036854775808"),
         "invalid value: integer `9223372036854775808`, expected i64"},
        {argument_error<std::string>("null"), "invalid type: null, expected a string"},
        {argument_error<std::string>(R"({"a":1})"), "invalid type: map, expected a string"},
        {argument_error<bool>(R"("true")"), "invalid type: string \"true\", expected a boolean"},
        {argument_error<bool>("null"), "invalid type: null, expected a boolean"},
        {argument_error<std::optional<bool>>("1"), "invalid type: integer `1`, expected a boolean"},
        {argument_error<std::vector<std::string>>(R"(["a",1])"),
         "invalid type: integer `1`, expected a string"},
        {argument_error<std::vector<std::string>>("null"), "invalid type: null, expected a sequence"},
        {argument_error<std::vector<std::uint64_t>>("[1,-1]"), "invalid value: integer `-1`, expected u64"},
        {argument_error<std::map<std::string, std::string>>("[]"), "invalid type: sequence, expected a map"},
        {argument_error<Profile>(R"({"id":"p"})"), "missing field `use_agent`"},
        {argument_error<Profile>(R"({"id":"p","use_agent":"yes"})"),
         "invalid type: string \"yes\", expected a boolean"},
        {argument_error<Profile>("null"), "invalid type: null, expected struct Profile"},
        {argument_error<bool>(R"("tab\there \"q\" é\u0085")"),
         "invalid type: string \"tab\\there \\\"q\\\" é\\u{85}\", expected a boolean"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error, c.expected);
}

TEST(ReadArgument, ReadsArgumentsFromNlohmannValues) {
    // A value converted from nlohmann has to decode like a parsed one: the unknown key is skipped,
    // and -1 keeps its sign so that the range check can name it.
    auto p =
        decode<Profile>(from_nlohmann(nlohmann::json::parse(R"({"id":"p","use_agent":true,"extra":[1]})")));
    ASSERT_TRUE(p.has_value()) << p.error();
    EXPECT_EQ(p->id, "p");
    auto bad = decode<std::uint32_t>(from_nlohmann(nlohmann::json::parse("-1")));
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), "invalid value: integer `-1`, expected u32");
}

TEST(ReadChoice, AcceptsANameOrASingleKeyObject) {
    using records::Mode;
    EXPECT_EQ(read_json<Mode>(R"("ask")").value_or(Mode::Off), Mode::Ask);
    // In the object form the key is the choice and its value must be null; any other value is
    // refused as not being a unit.
    EXPECT_EQ(read_json<Mode>(R"({"allow": null})").value_or(Mode::Off), Mode::Allow);
    EXPECT_EQ(decode<Mode>(argument(R"({"allow": null})")).value_or(Mode::Off), Mode::Allow);
    // An unknown name is placed at the end of the name, whether it is a string or a key. For an
    // object with no key or two keys the two paths use different words: read_json() reports
    // "expected value" where the text departs from the form, and decode() asks for a map with a
    // single key.
    const struct {
        std::string error, expected;
    } cases[] = {
        {stored_error<Mode>(R"("maybe")"),
         "unknown variant `maybe`, expected one of `off`, `ask`, `allow` at line 1 column 7"},
        {stored_error<Mode>(R"({"maybe":null})"),
         "unknown variant `maybe`, expected one of `off`, `ask`, `allow` at line 1 column 8"},
        {stored_error<Mode>(R"({"ask":"x"})"),
         "invalid type: string \"x\", expected unit at line 1 column 10"},
        {stored_error<Mode>(R"({"ask":null,"off":null})"), "expected value at line 1 column 11"},
        {stored_error<Mode>("{}"), "expected value at line 1 column 2"},
        {stored_error<Mode>(" 5"), "expected value at line 1 column 2"},
        {argument_error<Mode>(R"("maybe")"),
         "unknown variant `maybe`, expected one of `off`, `ask`, `allow`"},
        {argument_error<Mode>(R"({"ask":"x"})"), "invalid type: string \"x\", expected unit"},
        {argument_error<Mode>(R"({"ask":null,"off":null})"),
         "invalid value: map, expected map with a single key"},
        {argument_error<Mode>("{}"), "invalid value: map, expected map with a single key"},
        {argument_error<Mode>("5"), "invalid type: integer `5`, expected string or map"},
        {argument_error<records::Side>(R"("both")"), "unknown variant `both`, expected `ours` or `theirs`"},
        {argument_error<records::Only>(R"("two")"), "unknown variant `two`, expected `one`"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error, c.expected);
    // Writing uses the plain name, even though the object form is also accepted on reading.
    EXPECT_EQ(write_json(Mode::Allow, Layout::Compact), R"("allow")");
}

TEST(ReadTagged, ReadsTheVariantNamedByItsTag) {
    using records::LockAction;
    using records::Unlock;
    // The tag may stand anywhere in the object, here after `path`, and the unknown key `x` is
    // ignored.
    auto unlock = decode<LockAction>(argument(R"({"path":"a.bin","kind":"unlock","force":true,"x":1})"));
    ASSERT_TRUE(unlock.has_value()) << unlock.error();
    EXPECT_EQ(*unlock, LockAction(Unlock{"a.bin", true}));
    auto list = read_json<LockAction>(R"({"kind":"list"})");
    ASSERT_TRUE(list.has_value()) << list.error();
    EXPECT_EQ(list->index(), 0u);
    // Faults in the tag itself carry a place, such as column 14 for the end of `"lock"`. In the
    // Holder cases the faulty object ends at column 29. When another element follows, the reported
    // place is 31, past the comma and the blank; when it is the last element, the place is 30, the
    // closing bracket.
    const struct {
        std::string error, expected;
    } cases[] = {
        {argument_error<LockAction>(R"({"path":"a"})"), "missing field `kind`"},
        {argument_error<LockAction>(R"({"kind":"lock"})"),
         "unknown variant `lock`, expected `list` or `unlock`"},
        {argument_error<LockAction>(R"({"kind":5})"),
         "invalid type: integer `5`, expected variant identifier"},
        {argument_error<LockAction>(R"({"kind":"unlock","path":"a"})"), "missing field `force`"},
        {argument_error<LockAction>(R"("list")"),
         "invalid type: string \"list\", expected internally tagged enum LockAction"},
        {stored_error<LockAction>(R"({"path":"a"})"), "missing field `kind` at line 1 column 12"},
        {stored_error<LockAction>(R"({"kind":"list","kind":"list"})"),
         "duplicate field `kind` at line 1 column 21"},
        {stored_error<LockAction>(R"({"kind":"lock"})"),
         "unknown variant `lock`, expected `list` or `unlock` at line 1 column 14"},
        // The variant's fields are checked after the object was read: a place only from a container.
        {stored_error<LockAction>(R"({"kind":"unlock","path":"a"})"), "missing field `force`"},
        {stored_error<records::Holder>(R"({"actions":[{"kind":"unlock"}, {"kind":"list"}]})"),
         "missing field `path` at line 1 column 31"},
        {stored_error<records::Holder>(R"({"actions":[{"kind":"unlock"}]})"),
         "missing field `path` at line 1 column 30"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error, c.expected);
    // The tag is written first, before the fields of the variant.
    EXPECT_EQ(write_json(LockAction(Unlock{"a", false}), Layout::Compact),
              R"({"kind":"unlock","path":"a","force":false})");
}

TEST(ReadUntagged, TakesTheFirstAlternativeThatFits) {
    using records::Mode;
    using records::RepoRules;
    using records::Rules;
    using RepoMap = std::map<std::string, RepoRules>;
    // A single key with null fits Mode, the first alternative, so it reads as a preset and not as
    // a rule for "ask".
    auto preset = read_json<RepoRules>(R"({"ask": null})");
    ASSERT_TRUE(preset.has_value()) << preset.error();
    EXPECT_EQ(*preset, RepoRules(Mode::Ask));
    // The same key with a string is no valid Mode, because a choice allows only null there, so the
    // object falls through to Rules.
    auto rules = read_json<RepoRules>(R"({"ask": "allow"})");
    ASSERT_TRUE(rules.has_value()) << rules.error();
    EXPECT_EQ(*rules, RepoRules(Rules{{"ask", Mode::Allow}}));
    // At the top level the message has no place; inside a map, as in the next checks, the
    // container supplies one.
    EXPECT_EQ(stored_error<RepoRules>("5"), "data did not match any variant of untagged enum RepoRules");
    EXPECT_EQ(stored_error<RepoMap>(R"({"r1":5})"),
              "data did not match any variant of untagged enum RepoRules at line 1 column 8");
    // The 5 is column 7 and the reported place is 8, the blank after it. Unlike in a list, the
    // comma that follows is not counted.
    EXPECT_EQ(stored_error<RepoMap>(R"({"r1":5 , "r2":"ask"})"),
              "data did not match any variant of untagged enum RepoRules at line 1 column 8");
}

TEST(WriteRecord, WritesStoredRecordsToTheExactPrettyBytesAndReadsThemBack) {
    // The first profile has a `git` layer with one value. The second profile and the library
    // itself have empty layers, so their `git` keys must be missing from the expected text, while
    // the null and `[]` fields stay.
    Library library{
        {Profile{"p1", std::nullopt, true, "Ann \"A\" \\ Lee", false, {{{"core.autocrlf", "input"}}, {}}},
         Profile{"p2", "C:\\keys\\id", false, std::nullopt, true, {}}},
        {},
        {}};
    const std::string expected =
        "{\n"
        "  \"profiles\": [\n"
        "    {\n"
        "      \"id\": \"p1\",\n"
        "      \"ssh_key_path\": null,\n"
        "      \"use_agent\": true,\n"
        "      \"author_name\": \"Ann \\\"A\\\" \\\\ Lee\",\n"
        "      \"always_merge_commit\": false,\n"
        "      \"git\": {\n"
        "        \"values\": {\n"
        "          \"core.autocrlf\": \"input\"\n"
        "        },\n"
        "        \"raw\": {}\n"
        "      }\n"
        "    },\n"
        "    {\n"
        "      \"id\": \"p2\",\n"
        "      \"ssh_key_path\": \"C:\\\\keys\\\\id\",\n"
        "      \"use_agent\": false,\n"
        "      \"author_name\": null,\n"
        "      \"always_merge_commit\": true\n"
        "    }\n"
        "  ],\n"
        "  \"tags\": []\n"
        "}";
    std::string stored = write_json(library, Layout::Pretty);
    EXPECT_EQ(stored, expected);
    // Reading back shows that the omitted `git` keys and the nulls lose nothing: they return as
    // the same empty layers and nullopt.
    auto back = read_json<Library>(stored);
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, library);
    // Writing the record compactly must equal writing its parsed pretty text compactly, so the two
    // layouts may differ only in blanks and line breaks.
    EXPECT_EQ(write_json(library, Layout::Compact), write_json(*parse_json(stored), Layout::Compact));
}

TEST(WriteRecord, PassesFreeFormValuesThrough) {
    // The input has `b` before `a` in one field and a repeated `z` in the other, which shows how
    // the two free-form types differ.
    auto holder = read_json<records::Holder>(R"({"raw":{"b":[1,2.5,"x"],"a":null},"value":{"z":1,"z":2}})");
    ASSERT_TRUE(holder.has_value()) << holder.error();
    EXPECT_EQ(holder->raw.dump(), R"({"a":null,"b":[1,2.5,"x"]})");
    // nlohmann::json sorts its keys, so `a` comes first in `raw`, while json::Value keeps the
    // order and both `z` members. The absent `mode` is not written at all.
    EXPECT_EQ(write_json(*holder, Layout::Compact),
              R"({"actions":[],"raw":{"a":null,"b":[1,2.5,"x"]},"value":{"z":1,"z":2}})");
}
