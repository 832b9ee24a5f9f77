/*
 * Exercises the life of a remembered session inside AgentAccess: rules create it, a touch
 * refreshes it, and it goes when its last repository is cleared, when it is forgotten or when it
 * has not been seen for long enough. The functions change the AgentAccess in place, and the caller
 * passes the current time as a plain number. Most checks compare whole values, so a side effect on
 * another session or field would show up too.
 */
#include "agent/remembered_sessions.hpp"

#include <gtest/gtest.h>

#include "access_fixtures.hpp"

namespace morvik::agent {
namespace {

using namespace test;

// The two numbers are the time the session was made and the time it was last seen. A touch at 500
// turns 100, 200 into 100, 500.
AgentAccess with_session() {
    AgentAccess access;
    access.sessions["s1"] = RememberedSession{"Claude", "/home/u/api", 100, 200, {{"r1", {{"push", allow}}}}};
    return access;
}

TEST(TouchRememberedSession, RefreshesOnlyARememberedSession) {
    const struct {
        std::string name;
        std::string session, label;
        // No folder and an empty folder differ: nullopt keeps the stored one, while an empty
        // string overwrites it. A label has no such distinction, so an empty label means keep.
        std::optional<std::string> folder;
        bool remembered;
        RememberedSession after;
    } cases[] = {
        {"label and folder replaced",
         "s1",
         "Codex 2",
         "/w",
         true,
         {"Codex 2", "/w", 100, 500, {{"r1", {{"push", allow}}}}}},
        {"an empty label keeps the stored one",
         "s1",
         "",
         std::nullopt,
         true,
         {"Claude", "/home/u/api", 100, 500, {{"r1", {{"push", allow}}}}}},
        {"an empty folder is stored",
         "s1",
         "",
         "",
         true,
         {"Claude", "", 100, 500, {{"r1", {{"push", allow}}}}}},
        {"an unknown session is not created",
         "S1",
         "Claude",
         "/w",
         false,
         {"Claude", "/home/u/api", 100, 200, {{"r1", {{"push", allow}}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AgentAccess access = with_session();
        EXPECT_EQ(touch_remembered_session(access, c.session, c.label, c.folder, 500), c.remembered);
        // Session keys are case-sensitive. Touching S1 must neither match s1 nor add a second
        // entry, which this size check would catch.
        ASSERT_EQ(access.sessions.size(), 1u);
        EXPECT_EQ(access.sessions.at("s1"), c.after);
    }
}

// The blank key in the third case ends in an ideographic space, so blankness goes beyond ASCII
// white space. That case also has empty rules, which shows that clearing rules needs a session key
// as well.
TEST(SetSessionRulesFor, RefusesBadRulesBlankKeysAndUnknownRepositories) {
    const struct {
        std::string session, repo;
        Rules rules;
        std::string error;
    } cases[] = {
        {"s1", "r1", {{"list_refs", allow}}, "list_refs goes with the rest of read"},
        {"", "r1", {{"push", allow}}, "which session?"},
        {" \t\u3000", "r1", {}, "which session?"},
        {"s1", "nope", {{"push", allow}}, "no repository with id nope"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        AgentAccess access = with_session();
        auto set =
            set_session_rules_for(access, sample_library(), c.session, c.repo, c.rules, "x", "/x", 900);
        ASSERT_FALSE(set.has_value());
        EXPECT_EQ(set.error(), c.error);
        // A refused call leaves no trace: neither the label x, the folder /x nor the time 900 gets
        // into the session.
        EXPECT_EQ(access, with_session());
    }
}

TEST(SetSessionRulesFor, CreatesASessionWithItsFirstRules) {
    AgentAccess access;
    // A session made here takes 900 for both of its times, and the empty label and missing folder
    // are stored as they come, since there is nothing older to keep.
    ASSERT_TRUE(set_session_rules_for(access, sample_library(), " s2 ", "r2", {{"remote", ask}}, "",
                                      std::nullopt, 900));
    ASSERT_TRUE(access.sessions.contains(" s2 "));  // the key itself is kept untrimmed
    EXPECT_EQ(access.sessions.at(" s2 "),
              (RememberedSession{"", std::nullopt, 900, 900, {{"r2", {{"remote", ask}}}}}));
}

// Setting rules is not a sighting: the times stay 100 and 200 although the calls pass 900 and 901.
// A given label and folder replace the stored ones, and the second call, with an empty label and
// no folder, keeps Codex and /w.
TEST(SetSessionRulesFor, UpdatesAnExistingSessionAndKeepsItsTimes) {
    AgentAccess access = with_session();
    ASSERT_TRUE(set_session_rules_for(access, sample_library(), "s1", "r2", {{"history", allow}}, "Codex",
                                      "/w", 900));
    EXPECT_EQ(access.sessions.at("s1"),
              (RememberedSession{
                  "Codex", "/w", 100, 200, {{"r1", {{"push", allow}}}, {"r2", {{"history", allow}}}}}));

    ASSERT_TRUE(
        set_session_rules_for(access, sample_library(), "s1", "r1", {{"push", off}}, "", std::nullopt, 901));
    EXPECT_EQ(access.sessions.at("s1"),
              (RememberedSession{
                  "Codex", "/w", 100, 200, {{"r1", {{"push", off}}}, {"r2", {{"history", allow}}}}}));
}

TEST(SetSessionRulesFor, EmptyRulesForTheLastRepositoryRemoveTheSession) {
    AgentAccess access = with_session();
    // Empty rules mean removal, so an unknown session is not created for them, and clearing r2,
    // which s1 has no rules for, succeeds without a change.
    ASSERT_TRUE(set_session_rules_for(access, sample_library(), "s9", "r1", {}, "", std::nullopt, 900));
    EXPECT_EQ(access, with_session());
    ASSERT_TRUE(set_session_rules_for(access, sample_library(), "s1", "r2", {}, "", std::nullopt, 900));
    EXPECT_EQ(access, with_session());
    ASSERT_TRUE(set_session_rules_for(access, sample_library(), "s1", "r1", {}, "", std::nullopt, 900));
    EXPECT_TRUE(access.sessions.empty());
}

TEST(ForgetRememberedSession, ForgetsARepositoryOrTheWholeSession) {
    AgentAccess access = with_session();
    access.sessions["s1"].repos["r2"] = {{"fetch", allow}};
    forget_remembered_session(access, "S1", std::nullopt);
    EXPECT_EQ(access.sessions.size(), 1u);
    forget_remembered_session(access, "s1", "r2");
    EXPECT_EQ(access, with_session());
    // r1 is the last repository of s1 here, so forgetting it takes the session along, just as
    // forgetting without a repository does.
    forget_remembered_session(access, "s1", "r1");
    EXPECT_TRUE(access.sessions.empty());

    access = with_session();
    forget_remembered_session(access, "s1", std::nullopt);
    EXPECT_TRUE(access.sessions.empty());
}

TEST(DropUnseenSessions, KeepsSessionsSeenAtOrAfterTheCutOff) {
    AgentAccess access;
    for (std::int64_t seen : {99, 100, 101})
        access.sessions[std::to_string(seen)] = RememberedSession{"", {}, 0, seen, {}};
    // The cut-off itself still counts as seen: of 99, 100 and 101 just 99 is below 100, and the
    // result is the number of sessions dropped.
    EXPECT_EQ(drop_unseen_sessions(access, 100), 1u);
    EXPECT_EQ(access.sessions.size(), 2u);
    EXPECT_FALSE(access.sessions.contains("99"));
    EXPECT_EQ(drop_unseen_sessions(access, -5), 0u);
}

}  // namespace
}  // namespace morvik::agent
