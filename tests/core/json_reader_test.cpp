/*
 * Checks parse_json() from both sides: refused text must give an exact message with its line and
 * column, and accepted text must give a tree with the right number form, decoded strings, member
 * order and places. Messages are compared whole, so a change in wording or in how columns are
 * counted breaks the tables here.
 */
#include "core/json_reader.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace morvik::json;

TEST(ParseJson, RefusesBadTextWithTheCauseAndPlace) {
    const struct {
        std::string text, error;
    } cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   \n ", "EOF while parsing a value at line 2 column 1"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"x", "expected value at line 1 column 1"},
        {"[,1]", "expected value at line 1 column 2"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"[1] [", "trailing characters at line 1 column 5"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{,}", "key must be a string at line 1 column 2"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"01", "invalid number at line 1 column 2"},
        {"-x", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"1.x", "invalid number at line 1 column 3"},
        {"1.e5", "invalid number at line 1 column 3"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1ex", "invalid number at line 1 column 3"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-1e400", "number out of range at line 1 column 6"},
        {"1e99999999999", "number out of range at line 1 column 12"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 7"},
        {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\xFF\"", "invalid unicode code point at line 1 column 3"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"{\"a\":\n  [1,\n   2,,]}", "expected value at line 3 column 6"},
        {std::string(128, '['), "recursion limit exceeded at line 1 column 128"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_json(c.text);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(), c.error);
    }
}

TEST(ParseJson, AcceptsNestingUpToTheLimit) {
    // One level below the 128 opening brackets that the refusal table expects to fail.
    std::string text = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(parse_json(text).has_value());
}

TEST(ParseJson, KeepsNumbersInTheirThreeForms) {
    // An integer that fits 64 bits keeps its exact form: Unsigned without a minus sign, Signed
    // with one. One step past either bound turns it into Float. `-0` is Float because an integer
    // zero has no sign to keep, and a hugely negative exponent is accepted where a hugely positive
    // one is out of range.
    const struct {
        std::string text;
        Kind kind;
    } cases[] = {
        {"0", Kind::Unsigned},
        {"18446744073709551615", Kind::Unsigned},
        {"18446744073709551616", Kind::Float},
        {"-1", Kind::Signed},
        {"-9223372036854775808", Kind::Signed},
        {"-9223372036854775809", Kind::Float},
        {"-0", Kind::Float},
        {"5.0", Kind::Float},
        {"1e3", Kind::Float},
        {"1e-99999999999", Kind::Float},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_json(c.text);
        ASSERT_TRUE(parsed.has_value()) << parsed.error();
        EXPECT_EQ(parsed->kind, c.kind);
    }
    // The loop has already parsed these same texts and its ASSERT leaves the test on failure, so
    // the results can be dereferenced unchecked.
    EXPECT_EQ(parse_json("18446744073709551615")->unsigned_number, UINT64_MAX);
    EXPECT_EQ(parse_json("-9223372036854775808")->signed_number, INT64_MIN);
    EXPECT_EQ(parse_json("1e3")->float_number, 1000.0);
}

TEST(ParseJson, DecodesEscapesAndKeepsUtf8) {
    // The surrogate pair D83C DF89 must join into the single code point U+1F389, which is four
    // bytes in UTF-8.
    auto parsed = parse_json(R"("a\"\\\/\b\f\n\r\t\u00e9\uD83C\uDF89 日本")");
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->text, "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x8E\x89 日本");
}

TEST(ParseJson, KeepsEveryMemberInOrderWithItsPlaces) {
    auto parsed = parse_json("{\"b\": 1,\n \"a\": [true, null], \"b\": \"x\"}");
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    ASSERT_EQ(parsed->members.size(), 3u);
    EXPECT_EQ(parsed->members[0].key, "b");
    EXPECT_EQ(parsed->members[1].key, "a");
    EXPECT_EQ(parsed->members[2].key, "b");
    EXPECT_EQ(parsed->find("b")->text, "x");  // the last of a repeated key
    const Member& a = parsed->members[1];
    EXPECT_EQ(a.key_end, (Position{2, 4}));
    EXPECT_EQ(a.value.start, (Position{2, 6}));
    EXPECT_EQ(a.value.end, (Position{2, 18}));
    EXPECT_EQ(a.after, (Position{2, 18}));
    EXPECT_EQ(a.value.items[1].end, (Position{2, 17}));
    EXPECT_EQ(parsed->end, (Position{2, 29}));
}

TEST(ParseJson, RefusesEveryCutShortDocumentWithoutFaulting) {
    const std::string text = R"({"a": [1, -2.5e-3, true, null, "\u00e9\n"], "b": {"c": {}}, "d": "x"})";
    ASSERT_TRUE(parse_json(text).has_value());
    // The closing brace is the last character, so each shorter prefix is incomplete, wherever it
    // cuts a number, escape or literal.
    for (std::size_t n = 0; n < text.size(); ++n) {
        SCOPED_TRACE(n);
        auto parsed = parse_json(text.substr(0, n));
        ASSERT_FALSE(parsed.has_value());
        EXPECT_NE(parsed.error().find(" at line 1 column "), std::string::npos);
    }
}
