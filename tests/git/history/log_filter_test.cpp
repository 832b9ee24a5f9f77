/*
 * Covers the log filter from its JSON form to the text that is matched. Emptiness and author text
 * are checked on filters built directly; reading is checked with accepted inputs and with refused
 * ones, whose exact messages and columns are part of the expectation.
 */
#include "git/history/log_filter.hpp"

#include <gtest/gtest.h>

namespace morvik::git {
namespace {

// A blank author counts as none, including the non-ASCII space U+3000. A time of 0 is a real
// bound, so presence decides and not the value.
TEST(LogFilter, IsEmptyWithoutAnAuthorTextOrTimes) {
    EXPECT_TRUE(log_filter_is_empty({}));
    EXPECT_TRUE(log_filter_is_empty({" \t\u3000", {}, {}}));
    EXPECT_TRUE(log_filter_is_empty({"", {}, {}}));
    EXPECT_FALSE(log_filter_is_empty({"a", {}, {}}));
    EXPECT_FALSE(log_filter_is_empty({{}, 0, {}}));
    EXPECT_FALSE(log_filter_is_empty({{}, {}, 0}));
}

// Only the ends are trimmed: the two inner spaces stay. Lower-casing reaches beyond ASCII, and a
// blank text becomes nullopt, not an empty string.
TEST(LogFilter, TheAuthorTextIsTrimmedAndLowerCased) {
    EXPECT_EQ(author_filter_text({"  Ada  LOVELACE\n", {}, {}}), "ada  lovelace");
    EXPECT_EQ(author_filter_text({"ÄÖÜ", {}, {}}), "äöü");
    EXPECT_EQ(author_filter_text({"   ", {}, {}}), std::nullopt);
    EXPECT_EQ(author_filter_text({}), std::nullopt);
}

// In an array the position gives the field: author, since, until. Null means not set, and an
// unknown key such as colour is skipped.
TEST(LogFilter, ReadsObjectsAndArrays) {
    const struct {
        std::string json;
        LogFilter expected;
    } cases[] = {
        {R"({})", {}},
        {R"({"author":null,"since":null,"until":null})", {}},
        {R"({"author":"ada","since":10,"until":-20})", {"ada", 10, -20}},
        {R"({"author":"ada","colour":"red"})", {"ada", {}, {}}},
        {R"(["ada",null,5])", {"ada", {}, 5}},
        {R"({"since":9223372036854775807})", {{}, INT64_MAX, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto filter = json::read_json<LogFilter>(c.json);
        ASSERT_TRUE(filter.has_value()) << filter.error();
        EXPECT_EQ(*filter, c.expected);
    }
}

// The column is where the offending token ends: in {"since":1.5} the number takes columns 10 to
// 12, so 12 is reported. The refused until is one past INT64_MAX. Unlike an object, an array may
// not leave out fields.
TEST(LogFilter, RefusesWhatIsNoFilter) {
    const struct {
        std::string json, error;
    } cases[] = {
        {R"({"since":1.5})", "invalid type: floating point `1.5`, expected i64 at line 1 column 12"},
        {R"({"since":"10"})", "invalid type: string \"10\", expected i64 at line 1 column 13"},
        {R"({"until":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 28"},
        {R"({"author":5})", "invalid type: integer `5`, expected a string at line 1 column 11"},
        {R"({"author":"a","author":"b"})", "duplicate field `author` at line 1 column 22"},
        {R"(["ada",null])",
         "invalid length 2, expected struct LogFilter with 3 elements at line 1 column 12"},
        {R"("ada")", "invalid type: string \"ada\", expected struct LogFilter at line 1 column 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto filter = json::read_json<LogFilter>(c.json);
        ASSERT_FALSE(filter.has_value());
        EXPECT_EQ(filter.error(), c.error);
    }
}

}  // namespace
}  // namespace morvik::git
