// The cherry-pick and revert commands through the table.
#include "commands/changes/pick_commands.hpp"

#include <gtest/gtest.h>

#include "commands/changing_command_fixture.hpp"

namespace morvik::test {
namespace {

using commands::ReplyStatus;

using PickCommands = ChangingCommandTest;

TEST_F(PickCommands, APickAndItsRevertAnswerTheirOutcomes) {
    repo.git({"switch", "-q", "-c", "topic"});
    repo.write("topic.txt", "topic\n");
    repo.commit_all("topic");
    repo.git({"switch", "-q", "main"});
    // The full hash, because the reply shortens it to two different lengths.
    const std::string topic = rev("topic");
    const std::string who = R"(,"authorName":"Ada","authorEmail":"ada@example.com")";
    auto picked = call("cherry_pick", R"(,"id":")" + topic + "\"" + who);
    ASSERT_EQ(picked.reply.status, ReplyStatus::Success) << picked.reply.json;
    // The message shows 7 digits of a hash and the command 12: 0123456789abcdef would read 0123456
    // and 0123456789ab. rev("main") runs after the pick, so it names the commit the pick made.
    EXPECT_EQ(picked.reply.json,
              R"({"message":"Cherry-picked )" + topic.substr(0, 7) + R"( \"topic\" onto main as )" +
                  rev("main").substr(0, 7) +
                  R"(.","commands":["git -c user.name=Ada -c user.email=ada@example.com cherry-pick )" +
                  topic.substr(0, 12) + R"("]})");
    // The pick is now main's tip, so the revert undoes the new commit on main and not the one on
    // topic.
    const std::string pick = rev("main");
    auto reverted = call("revert_commit", R"(,"id":")" + pick + "\"" + who);
    ASSERT_EQ(reverted.reply.status, ReplyStatus::Success) << reverted.reply.json;
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "Revert \"topic\"\n");
    // zz is not hexadecimal and no ref has that name, so it resolves to nothing and the reply is
    // the plain error.
    EXPECT_EQ(
        call("revert_commit", R"(,"id":"zz","authorName":"Ada","authorEmail":"ada@example.com")").reply.json,
        error_json("no such commit"));
}

}  // namespace
}  // namespace morvik::test
