#include "shell/content_security_policy.hpp"

#include <gtest/gtest.h>

namespace morvik::shell {
namespace {

TEST(ContentSecurityPolicy, HashesGoAfterTheScriptSourcesInOrder) {
    const std::vector<std::string_view> scripts{"'sha256-a'", "'sha256-b'"};
    const std::vector<std::string_view> page{"'sha256-p'"};
    EXPECT_EQ(page_policy("default-src 'self'; script-src 'self'; object-src 'none'", scripts, page),
              "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b' 'sha256-p'; object-src 'none'");
    EXPECT_EQ(page_policy("default-src 'self'", scripts, {}),
              "default-src 'self'; script-src 'sha256-a' 'sha256-b'");
    EXPECT_EQ(page_policy("script-src-elem 'self'; script-src 'none' ;", {}, page),
              "script-src-elem 'self'; script-src 'none' 'sha256-p'");
}

}  // namespace
}  // namespace morvik::shell
