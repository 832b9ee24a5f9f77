/*
 * Checks the full reply of the submodule listing for one submodule that was just added and
 * committed.
 */
#include "commands/submodule_commands.hpp"

#include <gtest/gtest.h>

#include "repository_command_fixture.hpp"
#include "submodules/submodule_fixture.hpp"

namespace morvik::test {
namespace {

using commands::ReplyStatus;

using SubmoduleCommands = RepositoryCommandTest;

TEST_F(SubmoduleCommands, ListSubmodulesRepliesWithRowsInTheirKeyOrder) {
    auto sub = TempRepo::with_commits(1);
    submodules::test::sub_git(repo, {"submodule", "add", "-q", sub.path_text(), "lib"});
    repo.git({"commit", "-q", "-m", "lib"});
    auto answer = call("list_submodules");
    ASSERT_EQ(answer.reply.status, ReplyStatus::Success) << answer.reply.json;
    // The cut drops the line break after the 40 digits. Nothing has moved since the add, so this
    // id is both recorded and checked out, with ahead and behind at 0.
    const std::string id = sub.git({"rev-parse", "HEAD"}).substr(0, 40);
    EXPECT_EQ(answer.reply.json, R"([{"path":"lib","name":"lib","url":")" + sub.path_text() +
                                     R"(","depth":1,"recorded":")" + id + R"(","checked_out":")" + id +
                                     R"(","state":"in_sync","ahead":0,"behind":0}])");
}

}  // namespace
}  // namespace morvik::test
