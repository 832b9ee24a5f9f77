/*
 * Calls the commands that read commits, diffs and branch counts on a repository of two commits,
 * and compares their replies as text, so key order counts as part of the result. The fixture
 * builds the argument record, sends it through the handler on a real runtime and waits for the
 * answer. Failing calls are checked too: a missing key, a value of the wrong type and a commit or
 * branch that does not exist each have their own message.
 */
#include "commands/reading/history_commands.hpp"

#include <gtest/gtest.h>

#include "commands/command_test_app.hpp"
#include "commands/dispatch/runtime.hpp"
#include "commands/table/command_table.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using commands::Path;
using commands::ReplyStatus;

class HistoryCommands : public ::testing::Test {
protected:
    Answer call(std::string name, const std::string& record) {
        auto [command_call, future] = make_call(app, std::move(name), record);
        commands::invoke_handler(std::move(command_call), runtime);
        return wait_for(future);
    }
    // `more` has to be empty or start with a comma, since it is pasted directly after the path.
    // The path itself is not escaped here.
    std::string args(const std::string& more) {
        return R"({"path":")" + repo.path_text() + "\"" + more + "}";
    }
    std::string rev(const std::string& revision) { return repo.git({"rev-parse", revision}).substr(0, 40); }

    TempRepo repo = TempRepo::with_commits(2);
    TestApp app;
    commands::Runtime runtime{{.workers = 2, .blocking_threads = 1}};
};

TEST_F(HistoryCommands, AreAsynchronousRowsOfTheTable) {
    for (const char* name :
         {"branch_unique_commits", "commit_context", "commit_detail", "commit_log", "file_diff"}) {
        SCOPED_TRACE(name);
        const commands::Command* row = commands::find_command(name);
        // Stops the test on an unknown name, because the next line reads through the pointer.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->path, Path::Async);
    }
}

TEST_F(HistoryCommands, CommitLogRepliesWithThePageInItsKeyOrder) {
    // Skipping the newest of two commits leaves only the root: no parents, nothing outgoing, and
    // lane 0 coming in from its child. `total` still counts both commits, not the page. The
    // literal author and time hold because the test repository commits with fixed values.
    auto answer = call("commit_log", args(R"(,"skip":1,"limit":5)"));
    ASSERT_EQ(answer.reply.status, ReplyStatus::Success) << answer.reply.json;
    std::string first = rev("HEAD~1");
    EXPECT_EQ(
        answer.reply.json,
        R"({"rows":[{"id":")" + first + R"(","short_id":")" + first.substr(0, 7) +
            R"(","summary":"commit 1","author":"Test Author","time":1704164645,"parents":[],"refs":[],)"
            R"("lane":0,"incoming":[0],"outgoing":[],"through":[]}],"lane_count":1,"has_more":false,"total":2})");
    // A null filter has to give the same reply as no filter key.
    auto with_null = call("commit_log", args(R"(,"skip":1,"limit":5,"filter":null)"));
    EXPECT_EQ(with_null.reply.json, answer.reply.json);
}

TEST_F(HistoryCommands, CommitLogTakesAFilterAndRefusesABadOne) {
    // `TEST` finds `Test Author`, so case is ignored and part of the name is enough. Both commits
    // match, so a limit of 1 leaves more to come, and `total` is null under a filter.
    auto filtered = call("commit_log", args(R"(,"skip":0,"limit":1,"filter":{"author":"TEST"})"));
    ASSERT_EQ(filtered.reply.status, ReplyStatus::Success) << filtered.reply.json;
    EXPECT_TRUE(filtered.reply.json.ends_with(R"("lane_count":1,"has_more":true,"total":null})"))
        << filtered.reply.json;
    auto refused = call("commit_log", args(R"(,"skip":0,"limit":1,"filter":{"since":1.5})"));
    EXPECT_EQ(refused.reply.status, ReplyStatus::Failure);
    EXPECT_EQ(refused.reply.json, error_json("invalid args `filter` for command `commit_log`: invalid type: "
                                             "floating point `1.5`, expected i64"));
    auto missing = call("commit_log", args(R"(,"limit":1)"));
    EXPECT_EQ(
        missing.reply.json,
        error_json(
            "invalid args `skip` for command `commit_log`: command commit_log missing required key skip"));
}

TEST_F(HistoryCommands, CommitDetailAndContextReplyWithTheirRecords) {
    std::string head = rev("HEAD");
    // Seven digits are enough to find the commit; the reply carries the full id. Only the start
    // and end of the record are compared.
    auto detail = call("commit_detail", args(R"(,"id":")" + head.substr(0, 7) + "\""));
    ASSERT_EQ(detail.reply.status, ReplyStatus::Success) << detail.reply.json;
    EXPECT_TRUE(
        detail.reply.json.starts_with(R"({"id":")" + head + R"(","message":"commit 2","author_name")"))
        << detail.reply.json;
    EXPECT_TRUE(detail.reply.json.ends_with(
        R"("files":[{"path":"file2.txt","old_path":null,"status":"added","additions":1,"deletions":0,"submodule":false}]})"))
        << detail.reply.json;
    // The one branch is named both in `on_line_of` and in `contained_in`, and `merged` stays empty
    // because there is no merge.
    auto context = call("commit_context", args(R"(,"id":")" + head + "\""));
    EXPECT_EQ(
        context.reply.json,
        R"({"on_line_of":[{"name":"main","kind":"local"}],"merged":[],"contained_in":[{"name":"main","kind":"local"}]})");
    auto unknown = call("commit_detail", args(R"(,"id":"123")"));
    EXPECT_EQ(unknown.reply.status, ReplyStatus::Failure);
    EXPECT_EQ(unknown.reply.json, error_json("no such commit"));
}

TEST_F(HistoryCommands, FileDiffRepliesWithTheRowsOfOneFile) {
    // The file is new in this commit, so the hunk starts from `-0,0`; a length of one line is left
    // out, which gives `+1`.
    auto answer = call("file_diff", args(R"(,"id":")" + rev("HEAD") + R"(","filePath":"file2.txt")"));
    EXPECT_EQ(answer.reply.json,
              R"([{"kind":"hunk","text":"@@ -0,0 +1 @@"},{"kind":"add","text":"content 2"}])");
    auto missing = call("file_diff", args(R"(,"id":")" + rev("HEAD") + "\""));
    EXPECT_EQ(missing.reply.json,
              error_json("invalid args `filePath` for command `file_diff`: command file_diff "
                         "missing required key filePath"));
}

TEST_F(HistoryCommands, BranchUniqueCommitsRepliesWithABareNumber) {
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.commit_all("mine");
    // Feature has one commit that main lacks. Main has none of its own, as feature was started
    // from it.
    EXPECT_EQ(call("branch_unique_commits", args(R"(,"branch":"feature")")).reply.json, "1");
    EXPECT_EQ(call("branch_unique_commits", args(R"(,"branch":"main")")).reply.json, "0");
    EXPECT_EQ(call("branch_unique_commits", args(R"(,"branch":"gone")")).reply.json,
              error_json("no such branch: gone"));
}

}  // namespace
}  // namespace morvik::test
