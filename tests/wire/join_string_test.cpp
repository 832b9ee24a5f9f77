/*
 * Checks that a join string splits into a server URL and a fingerprint, and that a faulty one is
 * refused with the error of its first fault. The accepted rows cover both prefixes, surrounding
 * space and upper-case digits; the refused ones fix the wording and the order of the checks.
 */
#include "wire/join_string.hpp"

#include <gtest/gtest.h>

using namespace morvik::wire;

namespace {
const std::string digits = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
}

TEST(ParseJoinString, GivesTheUrlAndTheLowerCaseFingerprint) {
    std::string upper = digits;
    // std::toupper is undefined for negative values, hence the cast to unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        std::string text, url;
    } cases[] = {
        {"zhq://fleet.example.com#sha256:" + digits, "wss://fleet.example.com"},
        {"zhq+ws://fleet.example.com#sha256:" + digits, "ws://fleet.example.com"},
        {"  zhq://10.0.0.2:8443/grendak#sha256:" + digits + "\n", "wss://10.0.0.2:8443/grendak"},
        {"\u00a0zhq+ws://h:1/p/q#sha256:" + upper + "\u2003", "ws://h:1/p/q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_join_string(c.text);
        ASSERT_TRUE(parsed.has_value()) << parsed.error();
        EXPECT_EQ(parsed->url, c.url);
        EXPECT_EQ(parsed->fingerprint, "sha256:" + digits);
    }
}

TEST(ParseJoinString, NamesTheFirstFault) {
    const std::string no_prefix = "not a join string: it starts with zhq://";
    const std::string bad_digits = "the fingerprint should be 64 hex digits";
    const std::string no_address = "the join string has no address";
    // An empty address together with 63 digits gives the digits error, so the fingerprint is
    // checked before the address. The rows with "#" or a space among the digits still have 32 + 1
    // + 31 = 64 characters, so the character itself is what fails.
    const struct {
        std::string text, error;
    } cases[] = {
        {"", no_prefix},
        {"zhq:/", no_prefix},
        {"ZHQ://h#sha256:" + digits, no_prefix},
        {"wss://h#sha256:" + digits, no_prefix},
        {"zhq://h/sha256:" + digits, "the join string has no fingerprint (#sha256:…)"},
        {"zhq://h#SHA256:" + digits, "the fingerprint should start with sha256:"},
        {"zhq://h#" + digits, "the fingerprint should start with sha256:"},
        {"zhq://h#sha256:" + digits.substr(1), bad_digits},
        {"zhq://h#sha256:" + digits + "0", bad_digits},
        {"zhq://h#sha256:g" + digits.substr(1), bad_digits},
        {"zhq://h#sha256:" + digits.substr(0, 32) + "#" + digits.substr(33), bad_digits},
        {"zhq://h#sha256:" + digits.substr(0, 32) + " " + digits.substr(33), bad_digits},
        {"zhq://#sha256:" + digits, no_address},
        {"zhq://#sha256:" + digits.substr(1), bad_digits},
        {"zhq://my host#sha256:" + digits, no_address},
        {"zhq+ws://h\u3000x#sha256:" + digits, no_address},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_join_string(c.text);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(), c.error);
    }
}
