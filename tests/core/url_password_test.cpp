#include "core/url_password.hpp"

#include <gtest/gtest.h>

namespace morvik {
namespace {

TEST(UrlPassword, FindsAndHidesPasswordsOfUrls) {
    const struct {
        std::string text, hidden;
    } cases[] = {
        {"git clone https://me:TOKEN@host/x.git", "git clone https://me:***@host/x.git"},
        {"https://a:b@h/ -> https://c:d@h/", "https://a:***@h/ -> https://c:***@h/"},
        {"'url.https://x:y@h/.insteadOf=https://h/'", "'url.https://x:***@h/.insteadOf=https://h/'"},
        {"malformed URL 'https://me:p%40ss@h:x/'", "malformed URL 'https://me:***@h:x/'"},
        {"https://h/?to=https%3A%2F%2Fme%3ATOKEN%40h%2Fx", "https://h/?to=https%3A%2F%2Fme%3A***%40h%2Fx"},
        {"HTTPS%3a%2f%2fme%3aTOKEN%40h", "HTTPS%3a%2f%2fme%3a***%40h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(has_url_password(c.text));
        EXPECT_EQ(hide_url_passwords(c.text), c.hidden);
    }
    for (const char* text :
         {"https://me@host/x", "ssh://git@host:22/x", "git@host:x.git", "https://host:8443/a@b",
          "https://me:@host/", "user:pass@host", "https%3A%2F%2Fme%40host%2Fa%3Ab%40c"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(has_url_password(text));
        EXPECT_EQ(hide_url_passwords(text), text);
    }
}

}  // namespace
}  // namespace morvik
