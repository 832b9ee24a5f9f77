#include "core/url_parts.hpp"

#include <gtest/gtest.h>

namespace morvik {
namespace {

TEST(UrlParts, SchemesAreReadInLowerCase) {
    const struct {
        const char* address;
        const char* scheme;
    } cases[] = {
        {"HTTPS://x", "https"},
        {"about:blank", "about"},
        {"git+ssh://h/r", "git+ssh"},
        {"/no/scheme", ""},
        {"1ab:x", ""},
        {":x", ""},
        {"a b:c", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(url_scheme(c.address), c.scheme) << c.address;
}

TEST(UrlParts, HostsAreReadWithoutUserOrPort) {
    const struct {
        const char* address;
        const char* host;
    } cases[] = {
        {"http://LocalHost/x", "localhost"},
        {"https://user:pw@example.com:8443/p?q#f", "example.com"},
        {"http://[::1]:80/", "[::1]"},
        {"https://localhost.evil.example/", "localhost.evil.example"},
        {"http://localhost@evil.example/", "evil.example"},
        {"https://example.com?x=//y", "example.com"},
        {"mailto:me@example.com", ""},
        {"/path://x", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(url_host(c.address), c.host) << c.address;
}

TEST(UrlParts, PercentEscapesAreDecodedAndBrokenOnesKept) {
    EXPECT_EQ(percent_decode("/a%20b%2Fc"), "/a b/c");
    EXPECT_EQ(percent_decode("%e2%80%94"), "\u2014");
    EXPECT_EQ(percent_decode("100%"), "100%");
    EXPECT_EQ(percent_decode("%4"), "%4");
    EXPECT_EQ(percent_decode("%zz%41"), "%zzA");
}

}  // namespace
}  // namespace morvik
