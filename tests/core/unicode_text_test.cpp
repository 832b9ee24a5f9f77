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

TEST(UnicodeText, LowerCasesWithTheFullMapping) {
    EXPECT_EQ(unicode_lower("C:\\Users\\SAM"), "c:\\users\\sam");
    EXPECT_EQ(unicode_lower("\xC3\x84RGER"), "\xC3\xA4rger");          // Ä
    EXPECT_EQ(unicode_lower("\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCF\x82");  // ΟΣ → ος
    EXPECT_EQ(unicode_lower("\xCE\xA3\xCE\x9F"), "\xCF\x83\xCE\xBF");  // ΣΟ → σο
    EXPECT_EQ(unicode_lower("\xC4\xB0"), "i\xCC\x87");                 // İ → i̇
}
