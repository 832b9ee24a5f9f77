/*
 * Checks the lists that tell a user which repositories a change or a session opens further to
 * agents. agent_access_summary compares two whole records, repositories_allowing_unasked sets one
 * session against the repositories' own rules, and rule_allows_unasked and any_group_unasked
 * compare modes that are already worked out per tool. Repositories appear under the text of
 * repository_label, and format_repository_lines turns a list into lines.
 */
#include "agent/confirmation_lists.hpp"

#include <gtest/gtest.h>

#include "access_fixtures.hpp"
#include "agent/effective_rules.hpp"
#include "agent/levels.hpp"

namespace morvik::agent {
namespace {

using namespace test;

// A profile that is not in the library shows as "?", while a project that is missing or unknown is
// simply left out. r4 and r5 are added to the sample to reach those two cases.
TEST(RepositoryLabel, NamesProfileProjectAndRepository) {
    AccessLibrary library = sample_library();
    library.repos.push_back({"r4", "gone", std::nullopt, "orphan"});
    library.repos.push_back({"r5", "p2", "no-such-project", "loose"});
    const struct {
        std::string id, label;
    } cases[] = {
        {"r1", "Work › Apps › api"},
        {"r2", "Work › tools"},
        {"r4", "? › orphan"},
        {"r5", "Home › loose"},
    };
    for (const auto& c : cases) EXPECT_EQ(repository_label(library, *library.repo(c.id)), c.label);
}

// The order counts as well as the content: the two remote tools come first, then the two
// destructive ones.
TEST(ConfirmUnaskedTools, AreTheRemoteAndDestructiveTools) {
    EXPECT_EQ(confirm_unasked_tools(),
              (std::vector<std::string>{"push", "push_tag", "discard_changes", "stash_drop"}));
}

// A repository is listed when the change leaves it open with a confirm-first tool on allow that
// did not have that effect before. A push rule without read lists nothing. Adding read to it lists
// all three repositories, because a program rule reaches each of them.
TEST(AgentAccessSummary, ListsRepositoriesNewlyOpenToUnaskedTools) {
    auto repo_level = [](std::map<std::string, Level> levels) {
        AgentAccess access;
        for (const auto& [id, level] : levels) access.repos[id] = expand_level(level);
        return access;
    };
    auto program = [](Rules rules) {
        AgentAccess access;
        access.morvik = std::move(rules);
        return access;
    };
    AgentAccess group_allowed = program({{"read", allow}, {"remote", allow}});
    AgentAccess push_alone = program({{"read", allow}, {"push", allow}});
    // The session's allow for r2 lies outside the repository layers, so the summary must not
    // mention r2 although push would be allowed there in that session.
    AgentAccess with_session = repo_level({{"r1", Level::PushAlways}});
    with_session.sessions["s"] = RememberedSession{"", {}, 0, 0, {{"r2", {{"remote", allow}}}}};

    // Going from Level::Push to Level::PushAlways takes push from ask to allow, so r1 is listed.
    // Going from Write to Push takes it only from off to ask, so r2 is not. In the r3 case the
    // stash_drop key beats the destructive group's off, which is enough to list it.
    const struct {
        std::string name;
        AgentAccess before, after;
        std::vector<std::string> labels;
    } cases[] = {
        {"push becomes allow from ask",
         repo_level({{"r1", Level::Push}}),
         repo_level({{"r1", Level::PushAlways}}),
         {"Work › Apps › api"}},
        {"already push_always",
         repo_level({{"r1", Level::PushAlways}}),
         repo_level({{"r1", Level::PushAlways}}),
         {}},
        {"newly open with push already allowed",
         program({{"push", allow}}),
         push_alone,
         {"Work › Apps › api", "Work › tools", "Home › notes"}},
        {"push allowed but not open", {}, program({{"push", allow}}), {}},
        {"push alone after its group", group_allowed, push_alone, {}},
        {"destructive tools count",
         repo_level({{"r3", Level::Write}}),
         [] {
             AgentAccess a;
             a.repos["r3"] = expand_level(Level::Write);
             a.repos["r3"]["stash_drop"] = allow;
             return a;
         }(),
         {"Home › notes"}},
        {"clearing everything", repo_level({{"r1", Level::PushAlways}}), {}, {}},
        {"session rules are not the repository's", repo_level({{"r1", Level::PushAlways}}), with_session, {}},
        {"asking is no confirmation",
         repo_level({{"r2", Level::Write}}),
         repo_level({{"r2", Level::Push}}),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(agent_access_summary(sample_library(), c.before, c.after), c.labels);
    }
}

// A tool is listed when the session puts it above the mode the repository's own rules give it.
// That includes a step from off to ask: history ask over r1, which has no history rule, lists its
// four history tools.
TEST(RepositoriesAllowingUnasked, ListsTheToolsASessionRaises) {
    AccessLibrary library = sample_library();
    AgentAccess access;
    // Gives push ask through its group and push_tag allow through its own key. A session with
    // remote allow therefore raises push alone, and push_tag is not listed.
    access.repos["r1"] = {{"read", allow}, {"remote", ask}, {"push_tag", allow}};
    access.repos["r2"] = expand_level(Level::PushAlways);
    access.repos["r3"] = expand_level(Level::Write);
    const struct {
        std::string name;
        std::map<std::string, Rules> session_repos;
        // A repository where the session raises nothing gets no entry at all, rather than one with
        // an empty tool list.
        std::vector<RepositoryExtras> extras;
    } cases[] = {
        {"a group rule over an asked tool and an allowed one",
         {{"r1", {{"remote", allow}}}},
         {{"Work › Apps › api", {"push"}}}},
        {"rules lower or equal yield nothing", {{"r2", {{"remote", allow}, {"history", off}}}}, {}},
        {"the tool key beats the group key",
         {{"r1", {{"remote", off}, {"push", allow}}}},
         {{"Work › Apps › api", {"push"}}}},
        {"names in ascending order, repositories in library order",
         {{"r3", {{"destructive", allow}, {"add_worktree", allow}}}, {"r1", {{"history", ask}}}},
         {{"Work › Apps › api", {"cherry_pick", "commit", "merge", "revert"}},
          {"Home › notes", {"add_worktree", "discard_changes", "stash_drop"}}}},
        {"repositories not in the library are skipped", {{"gone", {{"remote", allow}}}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The session is handed over directly and is not stored in access.sessions, so the rules
        // compared are those of this argument.
        RememberedSession session{"Claude", {}, 0, 0, c.session_repos};
        EXPECT_EQ(repositories_allowing_unasked(library, access, session), c.extras);
    }
}

// Keeps the order it is given, for repositories and for tools; any sorting has to be done before.
TEST(FormatRepositoryLines, JoinsTheToolsOfEachRepository) {
    EXPECT_EQ(format_repository_lines({{"Work › api", {"push"}}, {"Home › notes", {"commit", "merge"}}}),
              (std::vector<std::string>{"Work › api: push", "Home › notes: commit, merge"}));
    EXPECT_TRUE(format_repository_lines({}).empty());
}

// A tool counts only if the session has it on allow and the repository does not. push_tag is on
// allow in both and so never counts.
TEST(RuleAllowsUnasked, ComparesTheSessionsAllowWithTheRepositorys) {
    const EffectiveRules repository{{"push", ask}, {"push_tag", allow}, {"stash_drop", off}};
    // The sets are deliberately partial, since a tool missing from either side is treated as not
    // allowed. commit is missing from the repository and allowed in the session, yet does not
    // count, because any_group_unasked looks only at the remote and destructive groups.
    const struct {
        std::string name;
        EffectiveRules session;
        bool push, any;
    } cases[] = {
        {"push raised to allow", {{"push", allow}, {"push_tag", allow}}, true, true},
        {"nothing allowed beyond the repository", {{"push", ask}, {"push_tag", allow}}, false, false},
        {"a tool missing from the session counts as not allowed", {}, false, false},
        {"a destructive tool raised", {{"stash_drop", allow}}, false, true},
        {"tools outside the confirm-first groups do not count", {{"commit", allow}}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rule_allows_unasked(c.session, repository, "push"), c.push);
        EXPECT_EQ(any_group_unasked(c.session, repository), c.any);
    }
    EXPECT_TRUE(
        rule_allows_unasked({{"discard_changes", allow}}, repository, "discard_changes"));  // missing there
}

}  // namespace
}  // namespace morvik::agent
