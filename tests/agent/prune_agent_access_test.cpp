/*
 * Prunes rule sets in place against the ids a library still has and compares what is left.
 * prune_agent_access drops the rules of profiles, projects and repositories whose id is gone, also
 * inside remembered sessions, and drops a session once it has no repository left. Its return value
 * tells whether something changed, so a second pass over the same ids has to return false.
 */
#include "agent/prune_agent_access.hpp"

#include <gtest/gtest.h>

#include "access_fixtures.hpp"

namespace morvik::agent {
namespace {

using namespace test;

// Builds a fresh value per call, so a pruned one can be compared with an untouched one. s1 has
// rules for r1 and r3, s2 for r3 alone: losing r3 shrinks s1 and removes s2.
AgentAccess rules_everywhere() {
    AgentAccess access;
    access.morvik = {{"read", allow}};
    access.profiles = {{"p1", {{"fetch", allow}}}, {"p2", {{"history", ask}}}};
    access.projects = {{"j1", {{"remote", ask}}}};
    access.repos = {{"r1", {{"push", ask}}}, {"r3", {{"push", allow}}}};
    access.sessions["s1"] =
        RememberedSession{"Claude", {}, 1, 2, {{"r1", {{"push", allow}}}, {"r3", {{"push", off}}}}};
    access.sessions["s2"] = RememberedSession{"Codex", {}, 1, 2, {{"r3", {{"remote", allow}}}}};
    return access;
}

TEST(PruneAgentAccess, ChangesNothingWhileTheLibraryHasEverything) {
    AgentAccess access = rules_everywhere();
    EXPECT_FALSE(prune_agent_access(access, library_ids(sample_library())));
    EXPECT_EQ(access, rules_everywhere());
}

TEST(PruneAgentAccess, DropsRulesOfWhatNoLongerExists) {
    AccessLibrary library = sample_library();
    library.profiles.pop_back();  // p2 and its repository r3 are gone, and so is project j1
    library.repos.pop_back();
    library.projects.clear();
    AgentAccess access = rules_everywhere();
    EXPECT_TRUE(prune_agent_access(access, library_ids(library)));

    AgentAccess expected;
    expected.morvik = {{"read", allow}};
    expected.profiles = {{"p1", {{"fetch", allow}}}};
    expected.repos = {{"r1", {{"push", ask}}}};
    expected.sessions["s1"] = RememberedSession{"Claude", {}, 1, 2, {{"r1", {{"push", allow}}}}};
    EXPECT_EQ(access, expected);  // s2 had rules for r3 alone
    EXPECT_FALSE(prune_agent_access(access, library_ids(library)));
}

TEST(PruneAgentAccess, RemovesSessionsWithoutRepositoriesAndKeepsProgramRules) {
    AgentAccess access;
    access.morvik = {{"read", allow}};
    access.sessions["empty"] = RememberedSession{"Claude", {}, 1, 2, {}};
    // No id is known here, yet the morvik rules stay, because they hang on no id.
    EXPECT_TRUE(prune_agent_access(access, LibraryIds{}));
    EXPECT_TRUE(access.sessions.empty());
    EXPECT_EQ(access.morvik, (Rules{{"read", allow}}));
    EXPECT_FALSE(prune_agent_access(access, LibraryIds{}));
}

}  // namespace
}  // namespace morvik::agent
