/*
 * Checks write_json() by parsing one nested text and comparing both layouts with exact strings and
 * with nlohmann's own output. It then covers what a parsed text would not show: strings that are
 * not UTF-8, the form of floats, and infinity.
 */
#include "core/json_writer.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/json_nlohmann.hpp"
#include "core/json_reader.hpp"

using namespace morvik::json;

namespace {

// Already in compact form, so the compact test can expect the very same text back. Any added blank
// or other spelling of an escape would break it.
const char* const nested_text =
    R"({"name":"a \"b\" \\ c\n\u0001","list":[1,-2,true,null,[],{}],"map":{"x":{"y":[{}]}},"empty":{}})";

}  // namespace

TEST(WriteJson, WritesThePrettyLayoutWithTwoSpacesAndNoFinalLineBreak) {
    auto value = parse_json(nested_text);
    ASSERT_TRUE(value.has_value()) << value.error();
    EXPECT_EQ(write_json(*value, Layout::Pretty),
              "{\n"
              "  \"name\": \"a \\\"b\\\" \\\\ c\\n\\u0001\",\n"
              "  \"list\": [\n"
              "    1,\n"
              "    -2,\n"
              "    true,\n"
              "    null,\n"
              "    [],\n"
              "    {}\n"
              "  ],\n"
              "  \"map\": {\n"
              "    \"x\": {\n"
              "      \"y\": [\n"
              "        {}\n"
              "      ]\n"
              "    }\n"
              "  },\n"
              "  \"empty\": {}\n"
              "}");
}

TEST(WriteJson, WritesTheCompactLayoutWithoutBlanks) {
    auto value = parse_json(nested_text);
    ASSERT_TRUE(value.has_value()) << value.error();
    EXPECT_EQ(write_json(*value, Layout::Compact), nested_text);
}

TEST(WriteJson, MatchesNlohmannDumpWhereNoFloatIsInvolved) {
    auto value = parse_json(nested_text);
    ASSERT_TRUE(value.has_value()) << value.error();
    // The ordered variant is needed because plain nlohmann::json would sort the keys.
    auto ordered = nlohmann::ordered_json::parse(nested_text);
    EXPECT_EQ(write_json(*value, Layout::Pretty), ordered.dump(2));
    EXPECT_EQ(write_json(*value, Layout::Compact), ordered.dump());
}

TEST(WriteJson, ReplacesTextThatIsNotUtf8) {
    Value v = Value::object();
    // C3 lacks its second byte and gives one replacement character, keeping the `(`. ED A0 80
    // encodes a surrogate, so each of its three bytes is replaced.
    v.add("k\xFF", Value::from_string("a\xC3(b\xED\xA0\x80"));
    EXPECT_EQ(write_json(v, Layout::Compact),
              "{\"k\xEF\xBF\xBD\":\"a\xEF\xBF\xBD(b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}");
    // nlohmann's dump() throws on invalid UTF-8 by default, so the conversion must replace it as
    // well.
    EXPECT_NO_THROW(to_nlohmann(v).dump());
}

TEST(FloatText, WritesTheShortestFormWithADecimalOrAnExponent) {
    // Plain digits are used up to 1e15 and down to 1e-5; 1e16 and 1e-6 switch to an exponent.
    const struct {
        double d;
        const char* text;
    } cases[] = {
        {5.0, "5.0"},         {-0.0, "-0.0"},
        {0.1, "0.1"},         {123.456, "123.456"},
        {-2.5, "-2.5"},       {1e15, "1000000000000000.0"},
        {1e16, "1e16"},       {1e20, "1e20"},
        {1.5e300, "1.5e300"}, {18446744073709551616.0, "1.8446744073709552e19"},
        {1e-5, "0.00001"},    {1.25e-5, "0.0000125"},
        {1e-6, "1e-6"},       {1.5e-7, "1.5e-7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(float_text(c.d), c.text);
        EXPECT_EQ(write_json(Value::from_float(c.d), Layout::Compact), c.text);
    }
    // JSON has no number for infinity.
    EXPECT_EQ(write_json(Value::from_float(std::numeric_limits<double>::infinity()), Layout::Compact),
              "null");
}
