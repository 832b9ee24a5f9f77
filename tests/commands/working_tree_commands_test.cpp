/*
 * Runs working tree commands by name on a real temporary repository and compares the whole reply
 * text, so a change in key order fails as well. Each test prepares the repository with git first,
 * then calls through the fixture, which adds the repository's path to the record and waits for the
 * reply.
 */
#include "commands/working_tree_commands.hpp"

#include <gtest/gtest.h>

#include "command_test_app.hpp"
#include "commands/command_table.hpp"
#include "commands/runtime.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using commands::ReplyStatus;

class WorkingTreeCommands : public ::testing::Test {
protected:
    Answer call_with(std::string name, const std::string& record) {
        auto [command_call, future] = make_call(app, std::move(name), record);
        commands::invoke_handler(std::move(command_call), runtime);
        return wait_for(future);
    }
    // The extra text is pasted in behind the path, so it has to start with a comma.
    Answer call(std::string name, const std::string& more = "") {
        return call_with(std::move(name), R"({"path":")" + repo.path_text() + "\"" + more + "}");
    }
    // Keeps the 40 hex digits of the id and drops the newline that git prints after them.
    std::string rev(const std::string& revision) { return repo.git({"rev-parse", revision}).substr(0, 40); }

    TempRepo repo = TempRepo::with_commits(1);
    TestApp app;
    commands::Runtime runtime{{.workers = 2, .blocking_threads = 1}};
};

TEST_F(WorkingTreeCommands, ListStashesRepliesWithEntriesInTheirKeyOrder) {
    // Git stashes nothing when no tracked file has changed.
    repo.write("file1.txt", "changed\n");
    repo.git({"stash", "push", "-q", "-m", "mine"});
    auto answer = call("list_stashes");
    ASSERT_EQ(answer.reply.status, ReplyStatus::Success) << answer.reply.json;
    EXPECT_EQ(answer.reply.json, R"([{"index":0,"id":")" + rev("stash@{0}") +
                                     R"(","message":"mine","branch":"main","time":1704164645,)"
                                     R"("untracked":false,"untracked_commit":null}])");
}

TEST_F(WorkingTreeCommands, ListKeptRepliesWithReferencesInTheirKeyOrder) {
    // The reply's time is this number without its last three digits: 1700000000123 becomes
    // 1700000000.
    repo.git({"update-ref", "refs/morvik/wip/1700000000123", "HEAD"});
    auto answer = call("list_kept");
    ASSERT_EQ(answer.reply.status, ReplyStatus::Success) << answer.reply.json;
    EXPECT_EQ(answer.reply.json, R"([{"refname":"refs/morvik/wip/1700000000123","kind":"work","branch":null,)"
                                 R"("time":1700000000,"id":")" +
                                     rev("HEAD") + R"(","summary":"commit 1"}])");
    auto missing = call_with("list_kept", R"({"path":""})");
    EXPECT_EQ(missing.reply.json, error_json("path must not be empty"));
}

}  // namespace
}  // namespace morvik::test
