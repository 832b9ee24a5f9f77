/*
 * Checks the table of tool groups and the six access levels built on it. expand_level gives a
 * level as a set of rules, and level_mode gives the mode of one tool at one level; both have to
 * tell the same story. The group lookup ties them together, since a rule may name a tool or its
 * group.
 */
#include "agent/levels.hpp"

#include <gtest/gtest.h>

#include "access_fixtures.hpp"
#include "agent/tool_groups.hpp"

namespace morvik::agent {
namespace {

using namespace test;

// Comparing addresses means the lookup must return the table's own entry and not a copy. It also
// proves that no tool sits in two groups, because the second group would then fail the comparison.
TEST(ToolGroupOf, FindsTheGroupOfEachToolAndNoneForOthers) {
    std::size_t tools = 0;
    for (const ToolGroup& group : tool_groups) {
        for (std::string_view tool : group.tools) {
            ASSERT_EQ(tool_group_of(tool), &group) << tool;
            ++tools;
        }
    }
    // The tests of effective rules expect maps of this same size, so adding a tool to the table
    // means changing the number there too.
    EXPECT_EQ(tools, 32u);
    // "fetch" names both a tool and its group, so it is found; "read" and "remote" name only
    // groups and give null below.
    EXPECT_EQ(tool_group_of("fetch")->name, "fetch");
    for (std::string_view name :
         {"read", "remote", "list_repositories", "library_status", "introduce", "Push"})
        EXPECT_EQ(tool_group_of(name), nullptr) << name;
}

// Off is written out for each closed group, so that a level set on a repository overrides wider
// rules instead of letting them through. Where tools of one group differ, their own keys replace
// the group's: Write has add_worktree ask and remove_worktree off in place of worktrees, which
// makes 13 keys instead of 9.
TEST(ExpandLevel, GivesTheRulesOfEachLevel) {
    const struct {
        Level level;
        Rules rules;
    } cases[] = {
        {Level::Read,
         {{"branches", off},
          {"destructive", off},
          {"fetch", off},
          {"history", off},
          {"other", off},
          {"read", allow},
          {"remote", off},
          {"working_tree", off},
          {"worktrees", off}}},
        {Level::Fetch,
         {{"branches", off},
          {"destructive", off},
          {"fetch", allow},
          {"history", off},
          {"other", off},
          {"read", allow},
          {"remote", off},
          {"working_tree", off},
          {"worktrees", off}}},
        {Level::WriteAsk,
         {{"add_worktree", ask},
          {"branches", ask},
          {"destructive", off},
          {"fetch", allow},
          {"history", ask},
          {"lfs_pull", ask},
          {"lock_file", off},
          {"read", allow},
          {"remote", off},
          {"remove_worktree", off},
          {"unlock_file", off},
          {"update_submodules", ask},
          {"working_tree", ask}}},
        {Level::Write,
         {{"add_worktree", ask},
          {"branches", allow},
          {"destructive", off},
          {"fetch", allow},
          {"history", allow},
          {"lfs_pull", allow},
          {"lock_file", off},
          {"read", allow},
          {"remote", off},
          {"remove_worktree", off},
          {"unlock_file", off},
          {"update_submodules", allow},
          {"working_tree", allow}}},
        {Level::Push,
         {{"branches", allow},
          {"destructive", ask},
          {"fetch", allow},
          {"history", allow},
          {"other", allow},
          {"read", allow},
          {"remote", ask},
          {"working_tree", allow},
          {"worktrees", ask}}},
        {Level::PushAlways,
         {{"branches", allow},
          {"destructive", allow},
          {"fetch", allow},
          {"history", allow},
          {"other", allow},
          {"read", allow},
          {"remote", allow},
          {"working_tree", allow},
          {"worktrees", allow}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        EXPECT_EQ(expand_level(c.level), c.rules);
        EXPECT_EQ(level_rules(c.level), c.rules);
    }
}

// The level's number is the index into modes, so the enumerators must run from 0 to 5 in the order
// Read, Fetch, WriteAsk, Write, Push, PushAlways.
TEST(LevelMode, FollowsTheLevelTable) {
    // unlock_file stays off through Write, where it has a key of its own, and becomes allow at
    // Push through its group. "introduce" belongs to no group and "read" is a group's name, so
    // both are off at each level.
    const struct {
        std::string_view tool;
        std::array<Mode, 6> modes;
    } cases[] = {
        {"file_diff", {allow, allow, allow, allow, allow, allow}},
        {"list_locks", {off, allow, allow, allow, allow, allow}},
        {"revert", {off, off, ask, allow, allow, allow}},
        {"unlock_file", {off, off, off, off, allow, allow}},
        {"add_worktree", {off, off, ask, ask, ask, allow}},
        {"stash_drop", {off, off, off, off, ask, allow}},
        {"introduce", {off, off, off, off, off, off}},
        {"read", {off, off, off, off, off, off}},
    };
    for (const auto& c : cases)
        for (std::size_t level = 0; level < 6; ++level)
            EXPECT_EQ(level_mode(static_cast<Level>(level), c.tool), c.modes[level])
                << c.tool << " " << level;
}

}  // namespace
}  // namespace morvik::agent
