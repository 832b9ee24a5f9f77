// Commit and undo of the last commit, replayed with git on copies of their fixtures.
#include "git/changes/commit.hpp"

#include <gtest/gtest.h>

#include "git/change_fixtures.hpp"
#include "git/changes/undo_commit.hpp"
#include "support/replay.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::first_line;
using test::kept_names;
using test::ReplayCopy;
using test::repo_state;
using test::TempRepo;

// Only the staged change may enter the commit; untracked.txt is there to show that the rest stays
// out. The inputs carry stray spaces, and both the command line and the commit must come out
// trimmed.
TEST(Commit, RecordsTheIndexAsItsCommandLineDoes) {
    auto repo = TempRepo::with_commits(1);
    repo.write("file1.txt", "changed\n");
    repo.git({"add", "file1.txt"});
    repo.write("untracked.txt", "stays out\n");
    ReplayCopy copy{repo.path()};
    // A description of spaces alone adds no second -m, while a real one becomes a paragraph of its
    // own. Only arguments that contain a space are quoted, so the user.name setting is and the
    // user.email setting is not.
    const struct {
        std::string description, command, message;
    } forms[] = {
        {"  ", "git -c 'user.name=Ada Lovelace' -c user.email=ada@example.com commit -m 'Fix the typo'",
         "Fix the typo\n"},
        {" Why it was wrong. ",
         "git -c 'user.name=Ada Lovelace' -c user.email=ada@example.com commit -m 'Fix the typo' -m 'Why it "
         "was wrong.'",
         "Fix the typo\n\nWhy it was wrong.\n"},
    };
    for (const auto& form : forms)
        EXPECT_EQ(commit_commands(" Fix the typo ", form.description, " Ada Lovelace", "ada@example.com "),
                  form.command);

    auto made = commit(repo.path_text(), " Fix the typo ", " ", " Ada Lovelace", "ada@example.com ");
    ASSERT_TRUE(made.has_value()) << made.error();
    EXPECT_EQ(*made, first_line(repo.git({"rev-parse", "HEAD"})));
    // The name and email passed in must reach the commit as its author, and the name as its
    // committer too, whatever identity the repository is configured with. %B ends with the
    // message's own newline, hence the break before the first bar.
    EXPECT_EQ(repo.git({"log", "-1", "--format=%B|%an <%ae>|%cn"}),
              "Fix the typo\n|Ada Lovelace <ada@example.com>|Ada Lovelace\n");
    // The commit was made with a blank description, so it is the first form that has to lead the
    // copy to the same state.
    EXPECT_EQ(copy.replay({forms[0].command}), repo_state(repo.path()));
}

// An intent-to-add entry (git add -N) is not staged: git's commit leaves it out and keeps it in
// the index, and with nothing else staged there is nothing to commit.
TEST(Commit, LeavesIntentToAddEntriesOutAsGitDoes) {
    struct Case {
        std::string name;
        bool with_commit;
        bool with_staged_file;
    };
    const Case cases[] = {
        {"beside a staged change", true, true},
        {"alone", true, false},
        {"in a repository without commits, beside a staged file", false, true},
        {"alone in a repository without commits", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = c.with_commit ? TempRepo::with_commits(1) : TempRepo::empty();
        if (c.with_staged_file) {
            // With a commit this changes a tracked file; in the empty repository it adds the file
            // that the root commit will hold.
            repo.write("file1.txt", "staged\n");
            repo.git({"add", "file1.txt"});
        }
        repo.write("intended.txt", "not staged\n");
        repo.git({"add", "-N", "intended.txt"});
        ReplayCopy copy{repo.path()};
        auto made = commit(repo.path_text(), "Fix", "", "Ada", "ada@example.com");
        if (!c.with_staged_file) {
            ASSERT_FALSE(made.has_value());
            EXPECT_EQ(made.error(), "nothing staged to commit");
            // git refuses the same index, so the refusal is git's behaviour and not a stricter
            // rule of this function.
            EXPECT_ANY_THROW(test::run_git(copy.path(), {"commit", "-q", "-m", "Fix"}));
            continue;
        }
        ASSERT_TRUE(made.has_value()) << made.error();
        EXPECT_EQ(copy.replay({commit_commands("Fix", "", "Ada", "ada@example.com")}),
                  repo_state(repo.path()));
        // The path must be missing from the commit's tree and still be in the index. The status
        // below shows the second part: a blank first column means nothing is staged, and the A in
        // the second marks the intent to add.
        EXPECT_EQ(repo.git({"ls-tree", "--name-only", "HEAD"}).find("intended.txt"), std::string::npos);
        EXPECT_EQ(repo.git({"status", "--porcelain"}), " A intended.txt\n");
    }
}

TEST(Commit, RefusesWhatCannotBeCommitted) {
    auto repo = TempRepo::with_commits(1);
    // Nothing is staged in any of these cases. The first two still report the summary and the
    // identity, which shows that both are checked before the index is.
    const struct {
        std::string summary, name, error;
    } cases[] = {
        {"   ", "Ada", "the commit summary must not be empty"},
        {"Fix", " ", "no commit identity: set a name and email on the profile"},
        {"Fix", "Ada", "nothing staged to commit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(commit(repo.path_text(), c.summary, "", c.name, "ada@example.com").error(), c.error);
    }
    // Without a commit there is no HEAD tree to compare the index with, so an empty index must be
    // recognised on its own.
    auto fresh = TempRepo::empty();
    EXPECT_EQ(commit(fresh.path_text(), "First", "", "Ada", "ada@example.com").error(),
              "nothing staged to commit");
    fresh.write("a.txt", "a\n");
    fresh.git({"add", "a.txt"});
    auto root = commit(fresh.path_text(), "First", "", "Ada", "ada@example.com");
    ASSERT_TRUE(root.has_value()) << root.error();
    // The empty text before the bar is the parent list: the first commit is made as a root commit.
    EXPECT_EQ(fresh.git({"log", "--format=%P|%s"}), "|First\n");
}

TEST(Commit, EndsAMergeWithAMergeCommitOnceTheConflictsAreResolved) {
    auto repo = TempRepo::with_commits(1);
    test::start_conflicted_merge(repo);
    // The index still holds unmerged entries here, and no tree can be written from those.
    EXPECT_EQ(commit(repo.path_text(), "Merge", "", "Ada", "ada@example.com").error(),
              "resolve the conflicts first");
    repo.write("file1.txt", "main\n");
    // Adding the file replaces its unmerged entries with a single resolved one, which is what
    // makes the commit possible.
    repo.git({"add", "file1.txt"});
    // The copy carries the merge state along, so a plain git commit replayed there also makes a
    // merge commit.
    ReplayCopy copy{repo.path()};
    auto merged = commit(repo.path_text(), "Merge other", "", "Ada", "ada@example.com");
    ASSERT_TRUE(merged.has_value()) << merged.error();
    // The order of the parents matters: main's old tip comes first and the merged branch second.
    // HEAD~1 follows the first parent, so swapped parents would fail this check.
    EXPECT_EQ(repo.git({"log", "-1", "--format=%P"}), first_line(repo.git({"rev-parse", "HEAD~1"})) + " " +
                                                          first_line(repo.git({"rev-parse", "other"})) +
                                                          "\n");
    // While this file exists git takes the merge as still under way, and the next commit would get
    // a second parent again.
    EXPECT_FALSE(std::filesystem::exists(repo.path() / ".git" / "MERGE_HEAD"));
    EXPECT_EQ(copy.replay({commit_commands("Merge other", "", "Ada", "ada@example.com")}),
              repo_state(repo.path()));
}

TEST(UndoLastCommit, MovesTheBranchBackAndLeavesTheChangesUnstaged) {
    auto repo = TempRepo::with_commits(2);
    // Both ids are read before the undo, because afterwards HEAD names the parent and HEAD~1 no
    // longer exists.
    const std::string undone = first_line(repo.git({"rev-parse", "--short=7", "HEAD"}));
    const std::string parent = first_line(repo.git({"rev-parse", "--short=7", "HEAD~1"}));
    ReplayCopy copy{repo.path()};
    auto undo = undo_last_commit(repo.path_text());
    ASSERT_TRUE(undo.has_value()) << undo.error();
    EXPECT_EQ(undo->message, "Cancelled " + undone + " \"commit 2\": main is back at " + parent +
                                 ", and its changes are in your files, unstaged.");
    EXPECT_EQ(undo->commands, std::vector<std::string>{"git reset --mixed HEAD~1"});
    // A mixed reset moves the branch and the index but not the files, so the undone commit's
    // content must still be in the work tree on both sides.
    EXPECT_EQ(copy.replay(undo->commands), repo_state(repo.path()));

    // The first undo left HEAD at the first commit, so commit 3 is built on the same parent and
    // undoing it leads back to the same id. With no branch to name, the message has to say HEAD.
    repo.git({"checkout", "-q", "--detach", "HEAD"});
    repo.write("file3.txt", "3\n");
    repo.commit_all("commit 3");
    auto detached = undo_last_commit(repo.path_text());
    ASSERT_TRUE(detached.has_value()) << detached.error();
    EXPECT_NE(detached->message.find(": HEAD is back at " + parent), std::string::npos) << detached->message;
}

TEST(UndoLastCommit, RefusesARootCommitAndACommitARemoteHolds) {
    // A single commit has no HEAD~1 to reset to. An empty repository is told apart from this and
    // gets its own message.
    auto root = TempRepo::with_commits(1);
    EXPECT_EQ(undo_last_commit(root.path_text()).error(),
              first_line(root.git({"rev-parse", "--short=7", "HEAD"})) +
                  " is the first commit: there's nothing to go back to");
    EXPECT_EQ(undo_last_commit(TempRepo::empty().path_text()).error(), "this repository has no commits yet");

    auto remote = TempRepo::bare();
    auto repo = TempRepo::with_commits(2);
    repo.git({"remote", "add", "origin", remote.path_text()});
    // The push also updates origin/main in this repository, so the undo can tell from its local
    // references that the commit is on the remote.
    repo.git({"push", "-q", "origin", "main"});
    const std::string pushed = first_line(repo.git({"rev-parse", "--short=7", "HEAD"}));
    EXPECT_EQ(undo_last_commit(repo.path_text()).error(),
              pushed + " is already on origin/main: revert it instead, so the history there stays as it is");
    repo.write("local.txt", "local\n");
    repo.commit_all("local only");
    // Only the commit being undone must be missing from the remote. Its parent is on origin/main
    // and does not stand in the way.
    EXPECT_TRUE(undo_last_commit(repo.path_text()).has_value());
}

}  // namespace
}  // namespace morvik::git
