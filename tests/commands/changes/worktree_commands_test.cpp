/*
 * Runs the worktree commands through the command table on a temporary repository and compares the
 * replies, including the git commands they report. The first test is one sequence: it adds a
 * worktree, puts a file in it and tries to remove it three times, so each step depends on the ones
 * before. The second checks which ignored files are listed.
 */
#include "commands/changes/worktree_commands.hpp"

#include <gtest/gtest.h>

#include "commands/changing_command_fixture.hpp"
#include "commands/dispatch/guarded_operation.hpp"

namespace morvik::test {
namespace {

using commands::ReplyStatus;

using WorktreeCommands = ChangingCommandTest;

TEST_F(WorktreeCommands, AddTakesTheRequestAsARecordOrAnArrayAndRemoveRefusesWork) {
    repo.git({"branch", "feature/login"});
    // The slash in the branch name becomes a dash in the folder name. ignore_in_main is what adds
    // the .gitignore line, reported as the printf command ahead of the git one.
    auto added =
        call("add_worktree", R"(,"request":{"branch":"feature/login","ignore_in_main":true,"copy":[]})");
    ASSERT_EQ(added.reply.status, ReplyStatus::Success) << added.reply.json;
    const std::string folder = repo.path_text() + "/.worktrees/feature-login";
    EXPECT_EQ(added.reply.json, R"({"message":")" + folder +
                                    R"(","commands":["printf '%s\\n' /.worktrees/ >> .gitignore",)"
                                    R"("git worktree add .worktrees/feature-login feature/login"]})");
    repo.git({"branch", "second"});
    // The same request by position, with null for the fields left unset.
    auto array = call("add_worktree", R"(,"request":["second",null,null,false,[]])");
    EXPECT_EQ(array.reply.status, ReplyStatus::Success) << array.reply.json;
    // Unlike the first record, this one has no ignore_in_main, and it is answered with a failure.
    EXPECT_EQ(call("add_worktree", R"(,"request":{"branch":"x","copy":[]})").reply.status,
              ReplyStatus::Failure);

    // An untracked file is enough to count as an uncommitted change.
    test::write_file(folder + "/new.txt", "new\n");
    EXPECT_EQ(
        call("remove_worktree", R"(,"name":"feature-login","force":false)").reply.json,
        error_json(folder + " has 1 uncommitted change: commit or discard them first, or remove it anyway"));
    {
        // force overrides the check for uncommitted work but not the claim. The claim ends with
        // this block, so the same call goes through below.
        auto claim = commands::RepositoryClaim::take(*state->jobs, repo.path_text());
        EXPECT_EQ(call("remove_worktree", R"(,"name":"feature-login","force":true)").reply.json,
                  error_json("a job is already running for " + repo.path_text()));
    }
    auto removed = call("remove_worktree", R"(,"name":"feature-login","force":true)");
    EXPECT_EQ(removed.reply.json,
              R"({"message":"Removed the worktree )" + folder +
                  R"(.","commands":["git worktree remove --force .worktrees/feature-login"]})");
}

TEST_F(WorktreeCommands, IgnoredEntriesLeaveOutTheWorktreesFolder) {
    repo.write(".gitignore", ".env\n.worktrees/\n");
    repo.commit_all("ignore");
    repo.write(".env", "A=1\n");
    // This file is ignored by git as well, yet only .env is answered. Its size of 4 is the three
    // characters of A=1 and the newline.
    repo.write(".worktrees/x/file", "x\n");
    auto answer = call("worktree_ignored_entries");
    EXPECT_EQ(answer.reply.json, R"([{"path":".env","is_dir":false,"size":4}])");
}

}  // namespace
}  // namespace morvik::test
