/*
 * Checks how rules written at several levels become one mode per tool. merge_rule_layers combines
 * layers given from widest to narrowest, and effective_tool_rules applies that order to the
 * program, profile, project and repository rules of one repository. overlay_session_rules then
 * lets a session lower the outcome or also raise it, and effective_session_rules covers the whole
 * path from record to session.
 */
#include "agent/effective_rules.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "access_fixtures.hpp"
#include "agent/levels.hpp"

namespace morvik::agent {
namespace {

using namespace test;

// The tools a case looks at, with the modes they must have.
using Expected = std::map<std::string, Mode>;

// Only the tools a case names are compared; the others go unchecked. The ASSERT keeps at() from
// throwing on a missing tool, but it leaves just this helper, so the calling test carries on.
void expect_modes(const EffectiveRules& rules, const Expected& expected) {
    for (const auto& [tool, mode] : expected) {
        ASSERT_TRUE(rules.contains(tool)) << tool;
        EXPECT_EQ(rules.at(tool), mode) << tool;
    }
}

// The pointers refer to the caller's layers, which live until the call returns, and the result is
// a map of its own.
EffectiveRules merged(const std::vector<Rules>& layers) {
    std::vector<const Rules*> pointers;
    for (const Rules& layer : layers) pointers.push_back(&layer);
    return merge_rule_layers(pointers);
}

// The narrowest layer that mentions a tool or its group decides, and within one layer the tool's
// key goes before the group's. An ask is turned into off afterwards if the group cannot ask.
TEST(MergeRuleLayers, CombinesLayersWidestFirst) {
    // With push allow in the wider layer and remote ask in the narrower one, push ends as ask: the
    // narrower layer speaks for it through its group, and the wider tool key is no longer
    // consulted. Level::Write closes push the same way, because its rules spell out remote as off.
    const struct {
        std::string name;
        std::vector<Rules> layers;
        Expected expected;
    } cases[] = {
        {"no layers", {}, {{"list_refs", off}, {"push", off}, {"fetch", off}}},
        {"tool key beats group key in one layer",
         {{{"remote", allow}, {"push", ask}}},
         {{"push", ask}, {"push_tag", allow}}},
        {"narrower tool key beats wider group key",
         {{{"remote", allow}}, {{"push", ask}}},
         {{"push", ask}, {"push_tag", allow}}},
        {"narrower group key beats wider tool key",
         {{{"push", allow}}, {{"remote", ask}}},
         {{"push", ask}, {"push_tag", ask}}},
        {"wider rules stand where the narrower layer is silent",
         {{{"history", allow}}, {{"remote", ask}}},
         {{"commit", allow}, {"push", ask}, {"stage", off}}},
        {"ask becomes off where the group cannot ask",
         {{{"read", ask}}},
         {{"list_refs", off}, {"list_worktrees", off}}},
        {"a read tool keyed alone in a hand-edited file",
         {{{"list_refs", allow}}},
         {{"list_refs", allow}, {"commit_log", off}}},
        {"the fetch key is the group", {{{"fetch", allow}}}, {{"fetch", allow}, {"list_locks", allow}}},
        {"unknown keys match nothing", {{{"bogus", allow}, {"Push", allow}}}, {{"push", off}}},
        {"ask stays where the group can ask", {{{"history", ask}}}, {{"commit", ask}, {"revert", ask}}},
        {"a level in a narrower layer overrides every wider key",
         {{{"remote", allow}, {"push", allow}, {"discard_changes", allow}}, expand_level(Level::Write)},
         {{"push", off},
          {"push_tag", off},
          {"discard_changes", off},
          {"commit", allow},
          {"add_worktree", ask}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EffectiveRules rules = merged(c.layers);
        // Each known tool is in the result even if no layer mentions it, so a lookup of a known
        // tool finds a mode. Keys that match no tool add nothing.
        EXPECT_EQ(rules.size(), 32u);
        expect_modes(rules, c.expected);
    }
}

TEST(MergeRuleLayers, WithNoLayersEveryToolIsOff) {
    for (const auto& [tool, mode] : merged({})) EXPECT_EQ(mode, off) << tool;
}

// Each repository gets a different set of layers. For r1 the profile says history ask, but the
// project is narrower and says allow, so commit is allow.
TEST(EffectiveToolRules, LayersProgramProfileProjectAndRepository) {
    AccessLibrary library = sample_library();
    AgentAccess access;
    access.morvik = {{"read", allow}};
    access.profiles["p1"] = {{"history", ask}};
    access.projects["j1"] = {{"history", allow}};
    access.repos["r2"] = {{"remote", ask}};

    expect_modes(effective_tool_rules(access, library, "r1"),
                 {{"list_refs", allow}, {"commit", allow}, {"push", off}});
    // r2 has no project: the project's rule is never used there; the profile's is.
    expect_modes(effective_tool_rules(access, library, "r2"),
                 {{"list_refs", allow}, {"commit", ask}, {"push", ask}});
    // r3 belongs to profile p2, which has no rules, so only the program's read rule reaches it.
    expect_modes(effective_tool_rules(access, library, "r3"),
                 {{"list_refs", allow}, {"commit", off}, {"push", off}});
    // An unknown repository gives an empty map and not one with every tool off, so a caller that
    // uses at() has to expect a missing key.
    EXPECT_TRUE(effective_tool_rules(access, library, "missing").empty());
}

TEST(EffectiveToolRules, ARepositoryWithoutRulesHasEveryToolOff) {
    EffectiveRules rules = effective_tool_rules(AgentAccess{}, sample_library(), "r1");
    EXPECT_EQ(rules.size(), 32u);
    for (const auto& [tool, mode] : rules) EXPECT_EQ(mode, off) << tool;
}

// The repository's key changes push alone; push_tag still gets allow from the program's group
// rule.
TEST(EffectiveToolRules, ProgramRemoteAllowWithRepositoryPushAsk) {
    AgentAccess access;
    access.morvik = {{"remote", allow}};
    access.repos["r1"] = {{"push", ask}};
    expect_modes(effective_tool_rules(access, sample_library(), "r1"), {{"push", ask}, {"push_tag", allow}});
}

// LowerOnly keeps the lower of the two modes, with off below ask below allow, while Raise takes
// the session's mode whichever way it points.
TEST(OverlaySessionRules, LowersOnlyOrAlsoRaises) {
    // Leaves push and push_tag on ask, commit and list_refs on allow, and stage and unstage on
    // off, which is the starting point for each case below.
    const EffectiveRules base =
        merged({{{"read", allow}, {"history", allow}, {"remote", ask}, {"fetch", allow}}});
    // A session's read ask takes list_refs from allow down to off even under Raise, since that
    // group cannot ask. A key for stage says nothing about its group, so unstage keeps its off.
    const struct {
        std::string name;
        Rules session;
        SessionOverlay overlay;
        Expected expected;
    } cases[] = {
        {"a higher rule does not widen when lowering only",
         {{"push", allow}},
         SessionOverlay::LowerOnly,
         {{"push", ask}}},
        {"a higher rule widens when raising",
         {{"push", allow}},
         SessionOverlay::Raise,
         {{"push", allow}, {"push_tag", ask}}},
        {"a lower group rule narrows when lowering only",
         {{"history", off}},
         SessionOverlay::LowerOnly,
         {{"commit", off}}},
        {"a lower group rule narrows when raising",
         {{"history", off}},
         SessionOverlay::Raise,
         {{"commit", off}, {"merge", off}}},
        {"the tool's key beats its group's key",
         {{"remote", off}, {"push", allow}},
         SessionOverlay::Raise,
         {{"push", allow}, {"push_tag", off}}},
        {"ask becomes off where the group cannot ask",
         {{"read", ask}},
         SessionOverlay::Raise,
         {{"list_refs", off}}},
        {"tools the session is silent on stay",
         {{"remote", off}},
         SessionOverlay::Raise,
         {{"commit", allow}, {"fetch", allow}}},
        {"the fetch key is the group",
         {{"fetch", off}},
         SessionOverlay::LowerOnly,
         {{"fetch", off}, {"list_locks", off}}},
        {"raising an off tool to ask",
         {{"stage", ask}},
         SessionOverlay::Raise,
         {{"stage", ask}, {"unstage", off}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_modes(overlay_session_rules(base, c.session, c.overlay), c.expected);
    }
}

// The overlay needs both a session id that matches exactly and rules in that session for this very
// repository. If either is lacking, the repository's own modes stand.
TEST(EffectiveSessionRules, OverlaysOnlyARememberedSessionWithRulesForTheRepository) {
    AccessLibrary library = sample_library();
    AgentAccess access;
    access.repos["r1"] = expand_level(Level::Push);
    access.repos["r2"] = expand_level(Level::Push);
    access.sessions["s1"] = RememberedSession{"Claude", {}, 1, 2, {{"r1", {{"remote", allow}}}}};

    // Level::Push leaves push on ask, so allow here can only come from the session. at() would
    // throw for an unknown repository, whose map is empty, which is why "gone" is checked without
    // this helper.
    auto raised = [&](const std::string& repo, std::optional<std::string> session) {
        return effective_session_rules(access, library, repo, session, SessionOverlay::Raise).at("push");
    };
    EXPECT_EQ(raised("r1", "s1"), allow);
    EXPECT_EQ(raised("r2", "s1"), ask);  // no session rules there
    EXPECT_EQ(raised("r1", "S1"), ask);  // keys are exact
    EXPECT_EQ(raised("r1", std::nullopt), ask);
    // The session says allow and the repository ask; with lowering only, the lower one stays.
    EXPECT_EQ(effective_session_rules(access, library, "r1", "s1", SessionOverlay::LowerOnly).at("push"),
              ask);
    EXPECT_TRUE(effective_session_rules(access, library, "gone", "s1", SessionOverlay::Raise).empty());
}

}  // namespace
}  // namespace morvik::agent
