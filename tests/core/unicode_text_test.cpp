#include "core/unicode_text.hpp"

#include <gtest/gtest.h>

using namespace morvik;

TEST(UnicodeText, TellsWellFormedUtf8FromIllFormed) {
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"gr\xC3\xBC\xC3\x9F", true},
        {std::string("a\0b", 3), true},
        {"\xFF", false},
        {"\xC3", false},          // cut short
        {"\xC0\xAF", false},      // overlong "/"
        {"\xED\xA0\x80", false},  // a surrogate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
    }
}

TEST(UnicodeText, ReplacesEachIllFormedSequence) {
    EXPECT_EQ(replace_invalid_utf8("ok"), "ok");
    EXPECT_EQ(replace_invalid_utf8("a\xFF"
                                   "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(replace_invalid_utf8("/home/\xE9t\xE9"), "/home/\xEF\xBF\xBDt\xEF\xBF\xBD");
}

TEST(UnicodeText, ReplacesOneMaximalSubpartAtATime) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"\xF0\x90\x80", r},  // a four-byte form cut short: one subpart
        {"\xE2\x82"
         "A",
         r + "A"},                            // a three-byte form cut short
        {"\xF0\x80\x80", r + r + r},          // F0 cannot go on with 80
        {"\xE0\x80\xAF", r + r + r},          // overlong
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
        {"\xC0\xAF", r + r},
        {"\x80\x80", r + r},  // lone continuation bytes
        {"\xF5", r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(replace_invalid_utf8(c.bytes), c.text);
    }
}

TEST(UnicodeText, TrimsUnicodeWhiteSpaceAtTheEnds) {
    const struct {
        std::string text, trimmed, end_trimmed;
    } cases[] = {
        {"  main \t\n", "main", "  main"},
        {"\xC2\xA0\xE3\x80\x80name\xE2\x80\xA8", "name", "\xC2\xA0\xE3\x80\x80name"},  // NBSP, U+3000, U+2028
        {"a  b", "a  b", "a  b"},
        {"\xE2\x80\x8Bx\xEF\xBB\xBF", "\xE2\x80\x8Bx\xEF\xBB\xBF",
         "\xE2\x80\x8Bx\xEF\xBB\xBF"},  // ZWSP, BOM: not white space
        {" \xFF ", "\xFF", " \xFF"},
        {" \r\n ", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(trim(c.text), c.trimmed);
        EXPECT_EQ(trim_end(c.text), c.end_trimmed);
    }
}

TEST(UnicodeText, TellsLettersAndNumbers) {
    const struct {
        char32_t c;
        bool alphabetic, numeric;
    } cases[] = {
        {U'a', true, false},      {U'\u00E9', true, false},  {U'\u4E2D', true, false},  // é, 中
        {U'\u0345', true, false},  // a combining mark that is Alphabetic
        {U'\u216B', true, true},   // Ⅻ, Nl
        {U'7', false, true},      {U'\u0663', false, true},  {U'\u00B2', false, true},  // ٣ Nd, ² No
        {U'_', false, false},     {U'\u0301', false, false}, {U' ', false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(is_alphabetic(c.c), c.alphabetic);
        EXPECT_EQ(is_numeric(c.c), c.numeric);
    }
}

TEST(UnicodeText, CutsTextByCodePoints) {
    EXPECT_EQ(first_code_points("gr\xC3\xBC\xC3\x9F", 3), "gr\xC3\xBC");
    EXPECT_EQ(first_code_points("\xF0\x9F\x98\x80!", 1), "\xF0\x9F\x98\x80");
    EXPECT_EQ(first_code_points("abc", 10), "abc");
    EXPECT_EQ(first_code_points("abc", 0), "");
    EXPECT_EQ(first_code_points("\xE2\x82"
                                "AB",
                                2),
              "\xE2\x82"
              "A");  // a cut-short form counts as one
}

TEST(UnicodeText, LowerCasesWithTheFullMapping) {
    EXPECT_EQ(unicode_lower("C:\\Users\\SAM"), "c:\\users\\sam");
    EXPECT_EQ(unicode_lower("\xC3\x84RGER"), "\xC3\xA4rger");          // Ä
    EXPECT_EQ(unicode_lower("\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCF\x82");  // ΟΣ → ος
    EXPECT_EQ(unicode_lower("\xCE\xA3\xCE\x9F"), "\xCF\x83\xCE\xBF");  // ΣΟ → σο
    EXPECT_EQ(unicode_lower("\xC4\xB0"), "i\xCC\x87");                 // İ → i̇
}
