/*
 * Checks what the two LFS reading commands answer from local state: an empty result where there is
 * nothing to read, and otherwise the lock records cached under the `.git` folder. Each call goes
 * through the real handler and runtime, and the reply text is compared whole.
 */
#include "commands/lfs_commands.hpp"

#include <gtest/gtest.h>

#include "command_test_app.hpp"
#include "commands/command_table.hpp"
#include "commands/runtime.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using commands::ReplyStatus;

class LfsCommands : public ::testing::Test {
protected:
    // Expects success itself and returns only the JSON, so a test of a failing command can't use
    // it. The path goes through the JSON writer, which escapes characters such as backslashes.
    std::string call(std::string name, const std::string& path) {
        auto record =
            R"({"path":)" + json::write_json(json::Value::from_string(path), json::Layout::Compact) + "}";
        auto [command_call, future] = make_call(app, std::move(name), record);
        commands::invoke_handler(std::move(command_call), runtime);
        auto answer = wait_for(future);
        EXPECT_EQ(answer.reply.status, ReplyStatus::Success) << answer.reply.json;
        return answer.reply.json;
    }

    TempRepo repo = TempRepo::with_commits(1);
    TestApp app;
    // Declared last and so destroyed first, while `app` and `repo` still exist.
    commands::Runtime runtime{{.workers = 2, .blocking_threads = 1}};
};

TEST_F(LfsCommands, AnswerTheEmptyStateForAFolderThatIsNoRepository) {
    TempDir not_a_repo;
    EXPECT_EQ(call("lfs_status", not_a_repo.path().string()), R"({"state":"not_used"})");
    EXPECT_EQ(call("lfs_locks", not_a_repo.path().string()), R"({"checked_at":null,"locks":[]})");
    EXPECT_EQ(call("lfs_locks", repo.path_text()), R"({"checked_at":null,"locks":[]})");
}

// The stored order b, a is kept, not sorted by id or path; only the whitespace goes. The escaped
// quotes, the `ø` and the empty `locked_at` come back unchanged.
TEST_F(LfsCommands, LfsLocksAnswersTheCachedRecordsAsTheyAreStored) {
    write_file(repo.path() / ".git/lfs/morvik-locks.json", R"({
  "checked_at": 1700000000,
  "locks": [
    {"id": "b", "path": "z.psd", "owner": "Ann \"A\"", "locked_at": "2024-05-01T10:00:00+02:00", "mine": true},
    {"id": "a", "path": "a.psd", "owner": "Bø", "locked_at": "", "mine": false}
  ]
})");
    EXPECT_EQ(
        call("lfs_locks", repo.path_text()),
        R"({"checked_at":1700000000,"locks":[)"
        R"({"id":"b","path":"z.psd","owner":"Ann \"A\"","locked_at":"2024-05-01T10:00:00+02:00","mine":true},)"
        R"({"id":"a","path":"a.psd","owner":"Bø","locked_at":"","mine":false}]})");
}

}  // namespace
}  // namespace morvik::test
