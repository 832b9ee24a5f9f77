// Staging and unstaging, each replayed with git on a copy of its fixture.
#include "git/changes/stage.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/replay.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::ReplayCopy;
using test::repo_state;
using test::TempRepo;

// One path of each sort goes into a single call: a changed file, a deleted one and a new one in a
// new folder.
TEST(Stage, StagesChangesNewFilesAndDeletionsAsGitAddDoes) {
    auto repo = TempRepo::with_commits(2);
    repo.write("file1.txt", "changed\n");
    std::filesystem::remove(repo.path() / "file2.txt");
    repo.write("dir/new file.txt", "new\n");
    // Copied before staging, so that git's add starts from the same index and files.
    ReplayCopy copy{repo.path()};

    auto staged = stage(repo.path_text(), {"file1.txt", "file2.txt", "dir/new file.txt"}, no_clean_filter());
    ASSERT_TRUE(staged.has_value()) << staged.error();
    EXPECT_EQ(staged->message, "Staged 3 files.");
    // Only the path with a blank is quoted, since the replay runs the command as a shell line.
    EXPECT_EQ(staged->commands,
              std::vector<std::string>{"git add -- file1.txt file2.txt 'dir/new file.txt'"});
    EXPECT_EQ(copy.replay(staged->commands), repo_state(repo.path()));
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-status"}),
              "A\tdir/new file.txt\nM\tfile1.txt\nD\tfile2.txt\n");
}

// file1.txt could be staged by itself and comes first in the list, so an empty staged diff shows
// that the call is all or nothing.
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

// Paths nothing can be done to are refused by name, and nothing is staged; git refuses them too
// (but for a.txt/../a.txt, which git reads as a.txt).
TEST(Stage, RefusesPathsItCannotStageAndNamesThem) {
    const struct {
        std::vector<std::string> paths;
        std::string error;
        // Whether git add is also run on these paths and expected to fail.
        bool git_refuses;
    } cases[] = {
        {{"file1.txt", "missing.txt"},
         "not in the work tree or the index: missing.txt. Nothing was staged.",
         true},
        {{"../outside.txt"}, "not a path inside the repository: ../outside.txt. Nothing was staged.", true},
        {{"/etc/passwd", "file1.txt/../file1.txt", ".git/config", "./file1.txt", "dir//x"},
         "not a path inside the repository: /etc/passwd, file1.txt/../file1.txt, .git/config, ./file1.txt, "
         "dir//x. Nothing was staged.",
         false},
        {{"caf\xEF\xBF\xBD.txt"},
         "not in the work tree or the index: caf\xEF\xBF\xBD.txt. Nothing was staged.",
         true},
        {{"gone.txt", "../outside.txt"},
         "not a path inside the repository: ../outside.txt; not in the work tree or the index: gone.txt. "
         "Nothing was staged.",
         true},
    };
    // The errors are grouped by reason, not by the order of the request: in the last case gone.txt
    // is asked for first, yet ../outside.txt is named before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto repo = TempRepo::with_commits(1);
        repo.write("file1.txt", "changed\n");
        // The name on disk has the single byte E9, while the case asks for it with U+FFFD, the
        // character that stands in for bytes that can't be decoded. That spelling names no file,
        // so it is refused as missing instead of being matched to this one.
        repo.write("caf\xE9.txt", "a name that is not UTF-8\n");
        test::write_file(repo.path().parent_path() / "outside.txt", "outside\n");
        const std::string before = repo_state(repo.path());
        auto staged = stage(repo.path_text(), c.paths, no_clean_filter());
        ASSERT_FALSE(staged.has_value());
        EXPECT_EQ(staged.error(), c.error);
        EXPECT_EQ(repo_state(repo.path()), before);
        if (!c.git_refuses) continue;
        std::vector<std::string> add{"add", "--"};
        add.insert(add.end(), c.paths.begin(), c.paths.end());
        // Git runs last, after the state has been compared, so nothing it does can affect that
        // check.
        EXPECT_ANY_THROW(repo.git(add));
    }
}

// git add leaves a FIFO out; libgit2 would block reading it.
TEST(Stage, SkipsWhatIsNotAFileOrLinkAsGitAddDoes) {
    auto repo = TempRepo::with_commits(1);
    repo.write("b.txt", "b\n");
    ASSERT_EQ(::mkfifo((repo.path() / "pipe").c_str(), 0644), 0);
    ReplayCopy copy{repo.path()};
    auto staged = stage(repo.path_text(), {"pipe", "b.txt"}, no_clean_filter());
    ASSERT_TRUE(staged.has_value()) << staged.error();
    EXPECT_EQ(staged->message, "Staged b.txt. Skipped pipe: not a regular file or link.");
    // The reported command leaves the pipe out, but the replay below names it, to show that git
    // skips it too and ends in the same state.
    EXPECT_EQ(staged->commands, std::vector<std::string>{"git add -- b.txt"});
    EXPECT_EQ(copy.replay({"git add -- pipe b.txt"}), repo_state(repo.path()));

    // With nothing else to stage, a skipped path turns from a note in the message into an error.
    auto alone = stage(repo.path_text(), {"pipe"}, no_clean_filter());
    ASSERT_FALSE(alone.has_value());
    EXPECT_EQ(alone.error(), "pipe: not a regular file or link. Nothing was staged.");
}

// Both kinds of repository must give the same refusal, though a successful unstage uses a
// different git command in each. added.txt could be unstaged, so the unchanged state shows that
// one bad path stops the whole call.
TEST(Unstage, RefusesPathsItCannotUnstageAndNamesThem) {
    for (bool with_commits : {true, false}) {
        SCOPED_TRACE(with_commits ? "with commits" : "without commits");
        auto repo = with_commits ? TempRepo::with_commits(1) : TempRepo::empty();
        repo.write("added.txt", "added\n");
        repo.git({"add", "added.txt"});
        const std::string before = repo_state(repo.path());
        auto unstaged = unstage(repo.path_text(), {"added.txt", "missing.txt", "../added.txt"});
        ASSERT_FALSE(unstaged.has_value());
        EXPECT_EQ(
            unstaged.error(),
            "not a path inside the repository: ../added.txt; not in the index or HEAD: missing.txt. Nothing "
            "was unstaged.");
        EXPECT_EQ(repo_state(repo.path()), before);
        EXPECT_ANY_THROW(repo.git({"rm", "--cached", "-q", "--", "missing.txt"}));
    }
}

// With a commit, unstaging puts HEAD's entry back; without one there is no HEAD to restore from,
// so the path is removed from the index. The reported command differs accordingly: git restore
// --staged or git rm --cached.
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
    // added.txt isn't in HEAD, so its entry goes; file1.txt is, so it stays in the index with
    // HEAD's content.
    EXPECT_EQ(repo.git({"ls-files"}), "file1.txt\n");

    auto fresh = TempRepo::empty();
    fresh.write("a.txt", "a\n");
    fresh.write("b.txt", "b\n");
    fresh.git({"add", "-A"});
    ReplayCopy fresh_copy{fresh.path()};
    // Only one of the two staged files is named, so the comparison with git also shows that b.txt
    // stays staged.
    auto removed = unstage(fresh.path_text(), {"a.txt"});
    ASSERT_TRUE(removed.has_value()) << removed.error();
    EXPECT_EQ(removed->message, "Unstaged a.txt.");
    EXPECT_EQ(removed->commands, std::vector<std::string>{"git rm --cached -q -- a.txt"});
    EXPECT_EQ(fresh_copy.replay(removed->commands), repo_state(fresh.path()));
}

// An empty list means no paths, not all of them: the call succeeds, reports no command to replay,
// and file1.txt is still staged afterwards.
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
