// The stash commands through the table: save, apply with its decoder check, drop several.
#include "commands/changes/stash_commands.hpp"

#include <gtest/gtest.h>

#include "commands/changing_command_fixture.hpp"
#include "commands/dispatch/guarded_operation.hpp"
#include "git/change_fixtures.hpp"

namespace morvik::test {
namespace {

using commands::ReplyStatus;

using StashCommands = ChangingCommandTest;

TEST_F(StashCommands, SaveApplyAndDropSeveral) {
    // Each save puts file1.txt back to HEAD, so the next write is a fresh change. The newest stash
    // is number 0, which leaves d, c, b, a at 0, 1, 2, 3.
    for (const auto* text : {"a", "b", "c", "d"}) {
        repo.write("file1.txt", std::string{text} + "\n");
        auto saved = call("stash_save", R"(,"message":")" + std::string{text} +
                                            R"(","includeUntracked":false,"authorName":"","authorEmail":"")");
        ASSERT_EQ(saved.reply.status, ReplyStatus::Success) << saved.reply.json;
    }
    // A clean folder is answered with a message and no commands, not with an error.
    EXPECT_EQ(call("stash_save", R"(,"message":"","includeUntracked":true,"authorName":"","authorEmail":"")")
                  .reply.json,
              R"({"message":"Nothing to stash.","commands":[]})");
    // Index 1 is c. Popping it renumbers the rest: d, b, a are now 0, 1, 2.
    auto applied = call("stash_apply", R"(,"index":1,"pop":true)");
    ASSERT_EQ(applied.reply.status, ReplyStatus::Success) << applied.reply.json;
    EXPECT_EQ(
        applied.reply.json,
        R"({"message":"Popped stash@{1} (c): its changes are back, and it is gone.","commands":["git stash pop 'stash@{1}'"]})");
    EXPECT_EQ(call("stash_apply", R"(,"index":-1,"pop":false)").reply.status, ReplyStatus::Failure);
    repo.git({"checkout", "--", "file1.txt"});
    // The repeated 2 counts once, so a and d go and b stays. The indices mean the list as it was
    // before the call: if 0 were dropped first and the rest taken as they stand, a would have
    // moved to 1 and nothing would be left at 2.
    auto dropped = call("stash_drop_many", R"(,"indices":[2,0,2])");
    ASSERT_EQ(dropped.reply.status, ReplyStatus::Success) << dropped.reply.json;
    EXPECT_NE(dropped.reply.json.find(R"("message":"Dropped 2 stashes. Each is kept 30 days under Kept.")"),
              std::string::npos);
    EXPECT_EQ(repo.git({"stash", "list", "--format=%s"}), "On main: b\n");
    // One stash is left, so 4 is past the end.
    EXPECT_EQ(call("stash_drop", R"(,"index":4)").reply.json, error_json("no stash@{4}"));
}

TEST_F(StashCommands, ANegativeIndexIsRefusedBeforeTheClaim) {
    // With the claim held, a call that got as far as taking one would be told that a job is
    // already running. A failure without that text shows that the index was refused earlier.
    auto claim = commands::RepositoryClaim::take(*state->jobs, repo.path_text());
    ASSERT_TRUE(claim.has_value());
    auto refused = call("stash_apply", R"(,"index":-1,"pop":false)");
    EXPECT_EQ(refused.reply.status, ReplyStatus::Failure);
    EXPECT_EQ(refused.reply.json.find("a job is already running"), std::string::npos) << refused.reply.json;
}

}  // namespace
}  // namespace morvik::test
