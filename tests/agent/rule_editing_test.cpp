/*
 * Edits stored rules in two ways: set_repositories_level gives a list of repositories the rules of
 * one level, and set_scope_rules writes the rules of one scope. Both check their input against the
 * library before they write, so an error leaves the AgentAccess as it was. Both replace a rule set
 * as a whole instead of merging into it, and both use "no rules" to remove the entry. The tests
 * apply the same edits by hand to a second value and compare the two.
 */
#include "agent/rule_editing.hpp"

#include <gtest/gtest.h>

#include "access_fixtures.hpp"
#include "agent/levels.hpp"

namespace morvik::agent {
namespace {

using namespace test;

// r1 and r2 start with rules and r3 without, so one call can show both replacing and adding.
AgentAccess some_access() {
    AgentAccess access;
    access.morvik = {{"read", allow}};
    access.profiles["p1"] = {{"fetch", allow}};
    access.projects["j1"] = {{"history", ask}};
    access.repos["r1"] = {{"push", ask}};
    access.repos["r2"] = {{"remote", off}};
    access.sessions["s1"] = RememberedSession{"Claude", {}, 1, 2, {{"r1", {{"push", allow}}}}};
    return access;
}

TEST(SetRepositoriesLevel, ReplacesOrRemovesEachRepositorysRules) {
    AccessLibrary library = sample_library();
    AgentAccess access = some_access();
    ASSERT_TRUE(set_repositories_level(access, library, {"r1", "r3"}, Level::Write).has_value());
    AgentAccess expected = some_access();
    // The level's rules take the place of the old ones: the former push rule of r1 survives only
    // if the expansion holds it too.
    expected.repos["r1"] = expand_level(Level::Write);
    expected.repos["r3"] = expand_level(Level::Write);
    EXPECT_EQ(access, expected);

    // nullopt stands for no level and erases the map entries; leaving empty rule sets behind would
    // fail the comparison.
    ASSERT_TRUE(set_repositories_level(access, library, {"r1", "r2"}, std::nullopt).has_value());
    expected.repos.erase("r1");
    expected.repos.erase("r2");
    EXPECT_EQ(access, expected);

    // With no ids there is nothing to check or write, so the call succeeds and the level has no
    // effect.
    ASSERT_TRUE(set_repositories_level(access, library, {}, Level::PushAlways).has_value());
    EXPECT_EQ(access, expected);
}

TEST(SetRepositoriesLevel, RefusesAnUnknownIdBeforeChangingAnything) {
    AgentAccess access = some_access();
    // r3 is known and comes first, yet it gets no rules, so the ids are checked before the first
    // write. The error names the first unknown id, nope, and not gone.
    auto set = set_repositories_level(access, sample_library(), {"r3", "nope", "gone"}, Level::Push);
    ASSERT_FALSE(set.has_value());
    EXPECT_EQ(set.error(), "no repository with id nope");
    EXPECT_EQ(access, some_access());

    auto empty_library = set_repositories_level(access, AccessLibrary{}, {"r1"}, std::nullopt);
    ASSERT_FALSE(empty_library.has_value());
    EXPECT_EQ(empty_library.error(), "no repository with id r1");
    EXPECT_EQ(access, some_access());
}

// The rules are checked before the id: the second case has a bad rule and no id, and the rule is
// what gets reported. Empty rules still need a known id. Ids are looked up within their own scope,
// so j1, a project, is unknown as a profile.
TEST(SetScopeRules, RefusesBadRulesMissingAndUnknownIds) {
    const struct {
        Scope scope;
        std::optional<std::string> id;
        Rules rules;
        std::string error;
    } cases[] = {
        {Scope::Morvik, std::nullopt, {{"read", ask}}, "read is only ever off or allowed"},
        {Scope::Repo, std::nullopt, {{"nope", allow}}, "no action or group named nope"},
        {Scope::Profile, std::nullopt, {}, "which profile?"},
        {Scope::Project, std::nullopt, {{"push", ask}}, "which project?"},
        {Scope::Repo, std::nullopt, {}, "which repository?"},
        {Scope::Profile, "j1", {}, "no profile with id j1"},
        {Scope::Project, "p1", {{"push", ask}}, "no project with id p1"},
        {Scope::Repo, "p1", {{"push", ask}}, "no repository with id p1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        AgentAccess access = some_access();
        auto set = set_scope_rules(access, sample_library(), c.scope, c.id, c.rules);
        ASSERT_FALSE(set.has_value());
        EXPECT_EQ(set.error(), c.error);
        EXPECT_EQ(access, some_access());
    }
}

TEST(SetScopeRules, ReplacesOrRemovesTheScopesRules) {
    AccessLibrary library = sample_library();
    const Rules push_ask{{"push", ask}};
    AgentAccess access = some_access();
    AgentAccess expected = some_access();

    // The Morvik scope has no id of its own, so a given one is neither looked up nor refused.
    ASSERT_TRUE(set_scope_rules(access, library, Scope::Morvik, "ignored", push_ask).has_value());
    expected.morvik = push_ask;
    EXPECT_EQ(access, expected);
    ASSERT_TRUE(set_scope_rules(access, library, Scope::Morvik, std::nullopt, {}).has_value());
    expected.morvik.clear();
    EXPECT_EQ(access, expected);

    // The three calls cover the three outcomes: p2 had no rules and gains an entry, j1 loses its
    // entry through empty rules, and r2 swaps its remote rule for the push rule.
    ASSERT_TRUE(set_scope_rules(access, library, Scope::Profile, "p2", push_ask).has_value());
    ASSERT_TRUE(set_scope_rules(access, library, Scope::Project, "j1", {}).has_value());
    ASSERT_TRUE(set_scope_rules(access, library, Scope::Repo, "r2", push_ask).has_value());
    expected.profiles["p2"] = push_ask;
    expected.projects.erase("j1");
    expected.repos["r2"] = push_ask;
    EXPECT_EQ(access, expected);
}

}  // namespace
}  // namespace morvik::agent
