/*
 * Checks how a dotted key splits into section, optional subsection and name, and how two keys
 * compare.
 */
#include "gitconfig/config_key.hpp"

#include <gtest/gtest.h>

namespace morvik::gitconfig {
namespace {

TEST(SplitConfigKey, FollowsGitsGrammar) {
    // A name may not start with a digit ("core.9x"), though a section may, as "9core.x" shows
    // below.
    for (const char* key : {"core", ".name", "core.", "core..x", "core.9x", "a b.c", "core.x_y", "a.\"b.c"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(split_config_key(key).has_value());
    }
    auto digit_section = split_config_key("9core.x");
    ASSERT_TRUE(digit_section.has_value());
    EXPECT_EQ(digit_section->section, "9core");

    // The first and last dots divide the key, so dots between them stay in the subsection.
    auto parts = split_config_key("a.b.c.d");
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->section, "a");
    EXPECT_EQ(parts->subsection, "b.c");
    EXPECT_EQ(parts->name, "d");
    EXPECT_FALSE(split_config_key("core.autocrlf")->subsection.has_value());
}

TEST(SameConfigKey, IgnoresCaseOutsideTheSubsection) {
    EXPECT_TRUE(same_config_key("core.autoCRLF", "CORE.AUTOCRLF"));
    EXPECT_TRUE(same_config_key("url.x.insteadof", "URL.x.INSTEADOF"));
    EXPECT_FALSE(same_config_key("url.Old.insteadOf", "url.old.insteadOf"));
    // Keys without a dot do not split and must match exactly.
    EXPECT_FALSE(same_config_key("core", "CORE"));
    EXPECT_TRUE(same_config_key("core", "core"));
}

}  // namespace
}  // namespace morvik::gitconfig
