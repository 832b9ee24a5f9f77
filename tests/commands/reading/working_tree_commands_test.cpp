/*
 * Checks the commands that read uncommitted work: changed files, their diffs, stashes and the
 * references kept for saved work. Each test makes one change in a repository of one commit and
 * compares the full reply, so a changed key order fails as well.
 */
#include "commands/reading/working_tree_commands.hpp"

#include <gtest/gtest.h>

#include "commands/repository_command_fixture.hpp"

namespace morvik::test {
namespace {

using commands::ReplyStatus;

using WorkingTreeCommands = RepositoryCommandTest;

TEST_F(WorkingTreeCommands, WorkingChangesRepliesWithTheListsAndTheMerge) {
    // Replaces the file's single line, which counts as one addition and one deletion. Nothing is
    // added to the index, so the change shows only as unstaged.
    repo.write("file1.txt", "changed\n");
    auto answer = call("working_changes");
    ASSERT_EQ(answer.reply.status, ReplyStatus::Success) << answer.reply.json;
    EXPECT_EQ(answer.reply.json, R"({"staged":[],"unstaged":[{"path":"file1.txt","old_path":null,"status":)"
                                 R"("modified","additions":1,"deletions":1,"submodule":false}],)"
                                 R"("conflicted":[],"merge":null})");
}

TEST_F(WorkingTreeCommands, WorkingFileDiffTakesTheSideFromTheStagedFlag) {
    repo.write("file1.txt", "changed\n");
    // The same file gives an empty diff on the staged side, and that is a success, not an error.
    EXPECT_EQ(call("working_file_diff", R"(,"filePath":"file1.txt","staged":true)").reply.json, "[]");
    EXPECT_EQ(call("working_file_diff", R"(,"filePath":"file1.txt","staged":false)").reply.json,
              R"([{"kind":"hunk","text":"@@ -1 +1 @@"},{"kind":"del","text":"content 1"},)"
              R"({"kind":"add","text":"changed"}])");
    // The flag has no default: leaving it out is refused.
    EXPECT_EQ(call("working_file_diff", R"(,"filePath":"file1.txt")").reply.json,
              error_json("invalid args `staged` for command `working_file_diff`: command working_file_diff "
                         "missing required key staged"));
}

TEST_F(WorkingTreeCommands, ListStashesRepliesWithEntriesInTheirKeyOrder) {
    repo.write("file1.txt", "changed\n");
    repo.git({"stash", "push", "-q", "-m", "mine"});
    auto answer = call("list_stashes");
    ASSERT_EQ(answer.reply.status, ReplyStatus::Success) << answer.reply.json;
    // Git stores this message as `On main: mine`; the reply splits it into branch and message. The
    // stash was made without untracked files, so there is no commit for them.
    EXPECT_EQ(answer.reply.json, R"([{"index":0,"id":")" + rev("stash@{0}") +
                                     R"(","message":"mine","branch":"main","time":1704164645,)"
                                     R"("untracked":false,"untracked_commit":null}])");
}

TEST_F(WorkingTreeCommands, ListKeptRepliesWithReferencesInTheirKeyOrder) {
    // The time comes from the last part of the name, in milliseconds: 1700000000123 becomes
    // 1700000000 seconds. The summary comes from the commit the reference points to.
    repo.git({"update-ref", "refs/morvik/wip/1700000000123", "HEAD"});
    auto answer = call("list_kept");
    ASSERT_EQ(answer.reply.status, ReplyStatus::Success) << answer.reply.json;
    EXPECT_EQ(answer.reply.json, R"([{"refname":"refs/morvik/wip/1700000000123","kind":"work","branch":null,)"
                                 R"("time":1700000000,"id":")" +
                                     rev("HEAD") + R"(","summary":"commit 1"}])");
    // `call` would put in the repository's own path, so the record is written out here.
    auto missing = call_with("list_kept", R"({"path":""})");
    EXPECT_EQ(missing.reply.json, error_json("path must not be empty"));
}

}  // namespace
}  // namespace morvik::test
