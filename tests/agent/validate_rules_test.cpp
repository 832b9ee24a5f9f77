/*
 * Feeds rule sets to validate_rules, which either accepts the whole set or answers the text for
 * one faulty key. Keys may name a group or a tool, but a tool of the read group has no rule of its
 * own, and read itself cannot ask.
 */
#include "agent/validate_rules.hpp"

#include <gtest/gtest.h>

#include "access_fixtures.hpp"
#include "agent/levels.hpp"

namespace morvik::agent {
namespace {

using namespace test;

// Faults are reported in key order, not in the order written: zeta comes first in the braces, but
// alpha is the one named. A valid key such as push doesn't hide a faulty one beside it.
TEST(ValidateRules, RefusesTheFirstFaultyKeyInOrder) {
    const struct {
        Rules rules;
        std::string error;
    } cases[] = {
        {{{"list_refs", allow}}, "list_refs goes with the rest of read"},
        {{{"list_refs", off}}, "list_refs goes with the rest of read"},
        {{{"read", ask}}, "read is only ever off or allowed"},
        {{{"introduce", allow}}, "no action or group named introduce"},
        {{{"zeta", allow}, {"alpha", off}}, "no action or group named alpha"},
        {{{"push", allow}, {"commit_log", off}}, "commit_log goes with the rest of read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto valid = validate_rules(c.rules);
        ASSERT_FALSE(valid.has_value());
        EXPECT_EQ(valid.error(), c.error);
    }
}

TEST(ValidateRules, AcceptsGroupsToolsAndAskWhereTheGroupCanAsk) {
    const Rules cases[] = {
        {},
        {{"read", off}},
        {{"read", allow}},
        {{"fetch", ask}, {"list_locks", allow}},
        {{"remote", allow}, {"push", ask}, {"destructive", off}, {"stash_drop", allow}},
    };
    for (const auto& rules : cases) EXPECT_TRUE(validate_rules(rules).has_value());
    // Whatever a level expands to has to be valid input here, or a level could not be stored as
    // rules. The failing level's number is printed.
    for (int level = 0; level < 6; ++level)
        EXPECT_TRUE(validate_rules(expand_level(static_cast<Level>(level))).has_value()) << level;
}

}  // namespace
}  // namespace morvik::agent
