// Staging and unstaging, each replayed with git on a copy of its fixture.
#include "git/stage.hpp"

#include <gtest/gtest.h>

#include "support/replay.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::ReplayCopy;
using test::repo_state;
using test::TempRepo;

// The copy is made after the edits and before the call, so replaying the reported command starts
// from the same work tree as stage did. Equal states then show that the command does what stage
// did.
TEST(Stage, StagesChangesNewFilesAndDeletionsAsGitAddDoes) {
    auto repo = TempRepo::with_commits(2);
    repo.write("file1.txt", "changed\n");
    std::filesystem::remove(repo.path() / "file2.txt");
    repo.write("dir/new file.txt", "new\n");
    ReplayCopy copy{repo.path()};

    // One changed, one deleted and one new path go through the same call. The blank in the last
    // name is why that path comes back quoted in the command.
    auto staged = stage(repo.path_text(), {"file1.txt", "file2.txt", "dir/new file.txt"}, no_clean_filter());
    ASSERT_TRUE(staged.has_value()) << staged.error();
    EXPECT_EQ(staged->message, "Staged 3 files.");
    EXPECT_EQ(staged->commands,
              std::vector<std::string>{"git add -- file1.txt file2.txt 'dir/new file.txt'"});
    EXPECT_EQ(copy.replay(staged->commands), repo_state(repo.path()));
    // git sorts by path, so dir/new file.txt comes first here, though it was passed last.
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-status"}),
              "A\tdir/new file.txt\nM\tfile1.txt\nD\tfile2.txt\n");
}

// file1.txt could be staged by itself and comes before the folder that fails, so an empty cached
// diff shows that the good path was not left staged.
TEST(Stage, AFailingPathStagesNoneOfThem) {
    auto repo = TempRepo::with_commits(1);
    repo.write("file1.txt", "changed\n");
    repo.write("folder/inner.txt", "inner\n");
    auto staged = stage(repo.path_text(), {"file1.txt", "folder"}, no_clean_filter());
    ASSERT_FALSE(staged.has_value());
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "");
    EXPECT_EQ(stage(TempRepo::bare().path_text(), {"a"}, no_clean_filter()).error(),
              "a bare repository has no working tree");
}

// With a HEAD, unstaging puts HEAD's entry back. Before the first commit there is nothing to
// restore from, so the entry is removed from the index, and the reported command changes from git
// restore to git rm --cached.
TEST(Unstage, ResetsToHeadOrRemovesFromTheIndexWithoutCommits) {
    auto repo = TempRepo::with_commits(1);
    repo.write("file1.txt", "changed\n");
    repo.write("added.txt", "added\n");
    repo.git({"add", "-A"});
    ReplayCopy copy{repo.path()};
    auto unstaged = unstage(repo.path_text(), {"added.txt", "file1.txt"});
    ASSERT_TRUE(unstaged.has_value()) << unstaged.error();
    EXPECT_EQ(unstaged->message, "Unstaged 2 files.");
    EXPECT_EQ(unstaged->commands, std::vector<std::string>{"git restore --staged -- added.txt file1.txt"});
    EXPECT_EQ(copy.replay(unstaged->commands), repo_state(repo.path()));
    // added.txt is not in HEAD and leaves the index; file1.txt stays with its committed content.
    EXPECT_EQ(repo.git({"ls-files"}), "file1.txt\n");

    auto fresh = TempRepo::empty();
    fresh.write("a.txt", "a\n");
    fresh.write("b.txt", "b\n");
    fresh.git({"add", "-A"});
    ReplayCopy fresh_copy{fresh.path()};
    auto removed = unstage(fresh.path_text(), {"a.txt"});
    ASSERT_TRUE(removed.has_value()) << removed.error();
    EXPECT_EQ(removed->message, "Unstaged a.txt.");
    EXPECT_EQ(removed->commands, std::vector<std::string>{"git rm --cached -q -- a.txt"});
    EXPECT_EQ(fresh_copy.replay(removed->commands), repo_state(fresh.path()));
}

// No paths must not come to mean every path: file1.txt is still staged afterwards.
TEST(Unstage, AnEmptyListLeavesTheIndexAlone) {
    auto repo = TempRepo::with_commits(1);
    repo.write("file1.txt", "changed\n");
    repo.git({"add", "-A"});
    auto unstaged = unstage(repo.path_text(), {});
    ASSERT_TRUE(unstaged.has_value()) << unstaged.error();
    EXPECT_EQ(unstaged->message, "Unstaged 0 files.");
    EXPECT_TRUE(unstaged->commands.empty());
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "file1.txt\n");
}

}  // namespace
}  // namespace morvik::git
