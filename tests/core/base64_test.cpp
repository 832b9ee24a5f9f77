#include "core/base64.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace morvik;

namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

}  // namespace

TEST(Base64, EncodesWithPaddingAndDecodesBack) {
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(encode_base64(bytes_of(c.bytes)), c.text);
        auto decoded = decode_base64(c.text);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, bytes_of(c.bytes));
    }
    EXPECT_EQ(encode_base64(std::vector<std::uint8_t>(32, 7)).size(), 44u);
}

TEST(Base64, RefusesEveryNonCanonicalText) {
    const std::string texts[] = {
        "Zg",        // padding missing
        "Zg=",       // padding short
        "Zg===",     // padding too long
        "Zm9v====",  // padding where none belongs
        "Zh==",      // trailing bits not zero
        "Zm8=Zm8=",  // padding inside
        "Zm9v\n",    // line break
        " Zm9v",     // white space
        "Zm-_",      // the URL-safe alphabet
        "Z===",      // a lone character
        "=",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        auto decoded = decode_base64(text);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error(), "not base64");
    }
}
