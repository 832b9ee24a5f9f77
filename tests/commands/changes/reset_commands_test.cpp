// The reset command: the work kept before a hard reset, and nothing kept otherwise.
#include "commands/changes/reset_commands.hpp"

#include <gtest/gtest.h>

#include "commands/changing_command_fixture.hpp"
#include "git/change_fixtures.hpp"

namespace morvik::test {
namespace {

using commands::ReplyStatus;

// Puts a second commit on the fixture's history, so that HEAD~1 exists as a target and a hard
// reset to it has a committed file, file2.txt, to take away.
class ResetCommands : public ChangingCommandTest {
protected:
    void SetUp() override {
        // Has to run first: it gives the state the job registry that the claims are taken from.
        ChangingCommandTest::SetUp();
        repo.write("file2.txt", "two\n");
        repo.commit_all("two");
    }
};

TEST_F(ResetCommands, AHardResetKeepsTheWorkFirstAndNamesIt) {
    repo.write("file1.txt", "mine\n");
    // Read before the reset, since HEAD~1 is relative and would mean another commit once HEAD has
    // moved.
    const std::string first = rev("HEAD~1");
    auto done = commands::run_reset(*state, repo.path_text(), first, "hard");
    ASSERT_TRUE(done.has_value()) << done.error();
    // The test fixes only the prefix of the ref's name, so the full name is read back from the
    // repository and then looked for in the message and the commands.
    const std::string kept = first_line(kept_names(repo));
    ASSERT_TRUE(kept.starts_with("refs/morvik/wip/")) << kept;
    EXPECT_EQ(done->message, "Reset main to " + first.substr(0, 7) +
                                 " (hard). The uncommitted work is kept as " + kept + ".");
    ASSERT_EQ(done->commands.size(), 2u);
    // The order matters: the ref is written before the reset overwrites the files, so the work has
    // a name by the time it leaves the folder.
    EXPECT_EQ(done->commands[0], "git update-ref " + kept + " " + rev(kept));
    EXPECT_EQ(done->commands[1], "git reset --hard " + first.substr(0, 12));
    // Reads the file out of the kept commit, which shows that the ref holds the edited content and
    // not just the old HEAD.
    EXPECT_EQ(repo.git({"show", kept + ":file1.txt"}), "mine\n");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
}

// An untracked nested repository blocked the keeping; git's hard reset leaves it alone.
TEST_F(ResetCommands, AHardResetLeavesANestedRepositoryAloneAndKeepsTheRest) {
    repo.write("file1.txt", "mine\n");
    make_nested_repository(repo, "vendor/other");
    const std::string first = rev("HEAD~1");
    auto done = commands::run_reset(*state, repo.path_text(), first, "hard");
    ASSERT_TRUE(done.has_value()) << done.error();
    const std::string kept = first_line(kept_names(repo));
    ASSERT_TRUE(kept.starts_with("refs/morvik/wip/")) << kept;
    // The kept tree is the whole folder as it was on the second commit, so file2.txt is in it
    // although the reset removes that file. Nothing under vendor/ is recorded.
    EXPECT_EQ(repo.git({"ls-tree", "-r", "--name-only", kept}), "file1.txt\nfile2.txt\n");
    EXPECT_EQ(read_file(repo.path() / "vendor/other/inside.txt"), "changed inside\n");
    EXPECT_EQ(read_file(repo.path() / "vendor/other/untracked.txt"), "untracked inside\n");
    // The edit to file1.txt is gone, while the nested repository still shows as one untracked
    // folder.
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "?? vendor/\n");
}

// A lock file left behind refuses the hard reset before the work is kept, so nothing is left over.
TEST_F(ResetCommands, ALockFileRefusesTheHardResetBeforeAnythingIsKept) {
    repo.write("file1.txt", "mine\n");
    // Git creates this file exclusively whenever it writes the index, so its mere presence, even
    // empty, makes a reset fail.
    const auto lock = repo.path() / ".git" / "index.lock";
    write_file(lock, "");
    auto done = commands::run_reset(*state, repo.path_text(), rev("HEAD~1"), "hard");
    ASSERT_FALSE(done.has_value());
    // Only the start of the error is compared; the text after it is left open.
    EXPECT_TRUE(done.error().starts_with("unable to create '" + lock.string() + "': File exists"))
        << done.error();
    EXPECT_EQ(kept_names(repo), "");
    EXPECT_EQ(read_file(repo.path() / "file1.txt"), "mine\n");
}

TEST_F(ResetCommands, NothingIsKeptWithoutWorkOrForAnotherMode) {
    const std::string first = rev("HEAD~1");
    // The folder is clean here, so the reply has no sentence about kept work and lists one command
    // instead of two.
    auto clean = call("reset", R"(,"id":")" + first + R"(","mode":"hard")");
    ASSERT_EQ(clean.reply.status, ReplyStatus::Success) << clean.reply.json;
    EXPECT_EQ(clean.reply.json, R"({"message":"Reset main to )" + first.substr(0, 7) +
                                    R"( (hard).","commands":["git reset --hard )" + first.substr(0, 12) +
                                    R"("]})");
    // With an edit present there is work that could be kept, so the empty list below shows that a
    // refused mode stops the call before the keeping. Modes are matched by case: HARD is not hard.
    repo.write("file1.txt", "mine\n");
    EXPECT_EQ(call("reset", R"(,"id":")" + first + R"(","mode":"HARD")").reply.json,
              error_json("not a reset mode: HARD"));
    EXPECT_EQ(kept_names(repo), "");
}

TEST_F(ResetCommands, TheKeptWorkStaysWhenTheResetFails) {
    repo.write("file1.txt", "mine\n");
    // The mode is valid but the commit is not, and that is found only after the work has been
    // kept. The error therefore has to name the ref, or the user would not learn of it.
    const auto failed = call("reset", R"(,"id":"nope","mode":"hard")").reply.json;
    const std::string kept = first_line(kept_names(repo));
    EXPECT_TRUE(kept.starts_with("refs/morvik/wip/"));
    EXPECT_EQ(failed, error_json("no such commit. The uncommitted work is kept as " + kept + "."));
    // The failed reset leaves the edit in the folder too, so the work now exists twice.
    EXPECT_EQ(repo.git({"status", "--porcelain"}), " M file1.txt\n");
}

}  // namespace
}  // namespace morvik::test
