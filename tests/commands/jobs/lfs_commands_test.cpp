/*
 * Tests Git LFS support from two sides. The status and lock queries go through the dispatcher as a
 * front end would send them, with the reply awaited on a future. Staging, discarding and stashing
 * are called directly on a state with a job registry, in repositories where files are routed to
 * LFS. Those tests compare what git stores, a small pointer, with what the folder must hold, the
 * full content.
 */
#include "commands/jobs/lfs_commands.hpp"

#include <gtest/gtest.h>

#include "commands/changes/staging_commands.hpp"
#include "commands/changes/stash_commands.hpp"
#include "commands/command_test_app.hpp"
#include "commands/dispatch/runtime.hpp"
#include "commands/table/command_table.hpp"
#include "jobs/job_registry.hpp"
#include "lfs/lfs_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using commands::ReplyStatus;

class LfsCommands : public ::testing::Test {
protected:
    // Writes the path as a JSON string so that its special characters are escaped, hands the call
    // to the runtime and waits for the reply. A status other than Success is recorded as a test
    // failure, but the text is still returned for the caller to compare.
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
    // Declared after app so that it is destroyed first: the calls it runs hold a pointer to app.
    commands::Runtime runtime{{.workers = 2, .blocking_threads = 1}};
};

TEST_F(LfsCommands, AnswerTheEmptyStateForAFolderThatIsNoRepository) {
    TempDir not_a_repo;
    EXPECT_EQ(call("lfs_status", not_a_repo.path().string()), R"({"state":"not_used"})");
    EXPECT_EQ(call("lfs_locks", not_a_repo.path().string()), R"({"checked_at":null,"locks":[]})");
    // A real repository with no stored lock records gets the same answer as a folder that is no
    // repository.
    EXPECT_EQ(call("lfs_locks", repo.path_text()), R"({"checked_at":null,"locks":[]})");
}

TEST_F(LfsCommands, LfsLocksAnswersTheCachedRecordsAsTheyAreStored) {
    // The records are deliberately out of order, with an escaped quote, a time with an offset, an
    // empty time and a letter outside ASCII. The reply may change only the spacing: b stays before
    // a, and +02:00 is not converted.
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

// Staging, discarding and stashing claim the folder in state.jobs, so it needs a registry first.
struct StateWithJobs {
    app::AppState state;
    StateWithJobs() { state.jobs = jobs::new_job_registry(); }
};

TEST(LfsStagingAndDiscard, StagingCleansToAPointerAndDiscardBringsTheContentBack) {
    StateWithJobs fixture;
    TempRepo repo = lfs_repo();
    const std::string path = repo.path_text();
    const std::string content = content_of(3 * 1024 * 1024);
    repo.write("big.bin", content);
    repo.write("note.txt", "plain\n");
    auto staged = commands::stage_paths(fixture.state, path, {"big.bin", "note.txt"});
    ASSERT_TRUE(staged.has_value()) << staged.error();
    // The leading colon names the blob in the index, so this is what was staged and not the file
    // in the folder. It is written out because the pointer check reads a file.
    repo.write("staged.ptr", repo.git({"cat-file", "blob", ":big.bin"}));
    repo.git({"lfs", "pointer", "--check", "--file", "staged.ptr"});
    // Left in place it would be an untracked file and spoil the clean status expected at the end.
    std::filesystem::remove(repo.path() / "staged.ptr");
    EXPECT_EQ(repo.git({"cat-file", "blob", ":note.txt"}), "plain\n");
    // The index holds a pointer and the folder 3 MiB of content, yet the file must not count as
    // changed.
    EXPECT_EQ(unstaged_paths(repo.path()), std::vector<std::string>{});
    repo.git({"commit", "-q", "-m", "big"});
    repo.git({"lfs", "fsck"});

    repo.write("big.bin", "changed");
    auto discarded = commands::discard_changes(fixture.state, path, std::nullopt);
    ASSERT_TRUE(discarded.has_value()) << discarded.error();
    // The LFS checkout has to come last, as it replaces the pointers that the discard puts back
    // with their content.
    EXPECT_EQ(discarded->commands.back(), "git lfs checkout");
    EXPECT_EQ(read_file(repo.path() / "big.bin"), content);
    EXPECT_EQ(unstaged_paths(repo.path()), std::vector<std::string>{});
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
}

// The stash's reset writes HEAD's pointers; the LFS checkout after it brings the content back.
TEST(LfsStagingAndDiscard, StashingLeavesTheStashedFilesWithTheirContent) {
    StateWithJobs fixture;
    TempRepo repo = lfs_repo();
    const std::string path = repo.path_text();
    const std::string content = content_of(300 * 1024);
    repo.write("big.bin", content);
    // A second file that is committed and then left unchanged, next to the one that gets stashed.
    repo.write("other.bin", content_of(1000, 'q'));
    repo.commit_all("big");
    repo.write("big.bin", "changed");
    auto stashed = commands::stash_save(fixture.state, path, "", true, "Ada", "ada@example.com");
    ASSERT_TRUE(stashed.has_value()) << stashed.error();
    EXPECT_EQ(stashed->commands.back(), "git lfs checkout");
    // The content committed before the edit, not its pointer.
    EXPECT_EQ(read_file(repo.path() / "big.bin"), content);
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
    // The pop has to bring back the edit itself, which was stashed as an LFS file too.
    auto popped = commands::stash_apply(fixture.state, path, 0, true);
    ASSERT_TRUE(popped.has_value()) << popped.error();
    EXPECT_EQ(read_file(repo.path() / "big.bin"), "changed");
}

TEST(LfsStagingAndDiscard, ALinkRoutedToLfsIsStagedAsALink) {
    StateWithJobs fixture;
    TempRepo repo = lfs_repo();
    TempDir outside;
    write_file(outside / "secret.bin", content_of(5000));
    // The link's name matches what LFS handles, while its target lies outside the repository.
    std::filesystem::create_symlink(outside / "secret.bin", repo.path() / "link.bin");
    ASSERT_TRUE(commands::stage_paths(fixture.state, repo.path_text(), {"link.bin"}).has_value());
    // 120000 is git's mode for a symbolic link; with the space after it that makes the 7
    // characters compared.
    EXPECT_EQ(repo.git({"ls-files", "-s", "link.bin"}).substr(0, 7), "120000 ");
    // With no object folder made, the 5000 bytes behind the link were not copied into the LFS
    // store.
    EXPECT_FALSE(std::filesystem::exists(repo.path() / ".git/lfs/objects"));
}

}  // namespace
}  // namespace morvik::test
