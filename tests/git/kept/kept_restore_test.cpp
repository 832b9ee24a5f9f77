// Putting kept references back and dropping them, replayed with git on copies of the fixtures.
#include "git/kept/kept_restore.hpp"

#include <gtest/gtest.h>

#include "core/clock.hpp"
#include "git/change_fixtures.hpp"
#include "git/changes/discard.hpp"
#include "git/kept/kept_drop.hpp"
#include "git/kept/kept_refs.hpp"
#include "git/opening/open_repo.hpp"
#include "support/folder_listing.hpp"
#include "support/replay.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::first_line;
using test::kept_names;
using test::ReplayCopy;
using test::repo_state;
using test::TempRepo;

// Seven digits is the least; git prints more where seven are ambiguous.
std::string short_id(const TempRepo& repo, const std::string& rev) {
    return first_line(repo.git({"rev-parse", "--short=7", rev}));
}
// A backup of the branch (or of HEAD) made now, at the given stamp.
std::string backup_of(const TempRepo& repo, const std::optional<std::string>& branch, std::int64_t millis) {
    // The clock is replaced for this one backup. The override ends with the function, so restores
    // that follow stamp their own backups with the real time.
    ManualClock clock{TimePoint{std::chrono::milliseconds{millis}}};
    ClockOverride fixed{clock};
    auto kept = keep_agent_backup(repo.path_text(), branch);
    EXPECT_TRUE(kept.has_value() && *kept);
    // On failure the empty name lets the calling test go on to its own checks instead of reading a
    // missing value.
    return kept.has_value() && *kept ? (**kept).refname : "";
}

// The uncommitted work of the fixture, discarded and kept.
std::string discarded_work(const TempRepo& repo) {
    // No paths are named, so the whole of the uncommitted work goes. The discard itself keeps it
    // first, under a name this helper has to look up.
    auto discarded = discard_paths(repo.path_text(), std::nullopt);
    EXPECT_TRUE(discarded.has_value()) << discarded.error();
    const std::string names = kept_names(repo);
    // Takes the first name listed, which is the right one only while the repository holds no other
    // kept reference.
    return names.substr(0, names.find('\n'));
}

TEST(RestoreKeptWork, BringsTheChangesBackUnstagedOnceOnly) {
    auto repo = TempRepo::with_commits(2);
    // One change of each sort: a staged edit, an untracked file and a deletion.
    repo.write("file1.txt", "changed\n");
    repo.git({"add", "file1.txt"});
    repo.write("new.txt", "new\n");
    std::filesystem::remove(repo.path() / "file2.txt");
    const std::string kept = discarded_work(repo);
    // The copy is taken after the discard and before the restore, so the reported commands start
    // from the same state and must lead to the same result as the restore did.
    ReplayCopy copy{repo.path()};
    auto restored = restore_kept_ref(repo.path_text(), kept);
    ASSERT_TRUE(restored.has_value()) << restored.error();
    EXPECT_EQ(restored->message,
              "Restored the uncommitted work kept as " + kept + ": 3 files back, unstaged.");
    // The parent of the kept commit is what the work was based on, so this diff is the work
    // itself.
    EXPECT_EQ(restored->commands,
              std::vector<std::string>{"git diff --binary " + kept + "^ " + kept + " | git apply"});
    EXPECT_EQ(copy.replay(restored->commands), repo_state(repo.path()));
    // The letters in the second column mean changes in the work tree only: file1.txt was staged
    // before the discard and comes back unstaged.
    EXPECT_EQ(repo.git({"status", "--porcelain"}), " M file1.txt\n D file2.txt\n?? new.txt\n");
    // The three files just restored now count as uncommitted, which is what stops a second
    // restore.
    EXPECT_EQ(
        restore_kept_ref(repo.path_text(), kept).error(),
        "3 files are uncommitted: commit, stash or discard first, so the kept work doesn't mix with it. "
        "Nothing was changed.");
    EXPECT_EQ(restore_kept_ref(repo.path_text(), "refs/morvik/wip/1").error(),
              "nothing kept as refs/morvik/wip/1");
}

TEST(RestoreKeptWork, BringsBackWorkKeptBeforeTheFirstCommit) {
    // There is no HEAD for the kept commit to build on, so the usual diff from a base commit has
    // nothing to start from. The test replays the commands and leaves their text open.
    auto repo = TempRepo::empty();
    repo.write("draft.txt", "draft\n");
    const std::string kept = discarded_work(repo);
    ReplayCopy copy{repo.path()};
    auto restored = restore_kept_ref(repo.path_text(), kept);
    ASSERT_TRUE(restored.has_value()) << restored.error();
    EXPECT_EQ(restored->message,
              "Restored the uncommitted work kept as " + kept + ": 1 file back, unstaged.");
    EXPECT_EQ(copy.replay(restored->commands), repo_state(repo.path()));
    EXPECT_EQ(test::read_file(repo.path() / "draft.txt"), "draft\n");
}

TEST(RestoreKeptWork, RefusesANewFileWhoseIgnoredNamesakeIsThereNow) {
    auto repo = TempRepo::with_commits(2);
    repo.write("file1.txt", "changed\n");
    repo.write("n.txt", "kept\n");
    const std::string kept = discarded_work(repo);
    // Ignored from here on, the user's n.txt doesn't show as uncommitted, so the check for a dirty
    // tree lets the restore through and the clash appears only when the diff is applied.
    repo.write(".git/info/exclude", "n.txt\n");
    repo.write("n.txt", "ignored, the user's own\n");
    const auto before = test::folder_listing(repo.path());

    auto restored = restore_kept_ref(repo.path_text(), kept);
    ASSERT_FALSE(restored.has_value());
    EXPECT_EQ(restored.error(),
              "the kept work doesn't fit what is checked out now (n.txt: already exists in working "
              "directory). Nothing was changed; it is still kept.");
    // The change to file1.txt would have fitted, but nothing is written unless the whole diff
    // applies.
    EXPECT_EQ(test::folder_listing(repo.path()), before);
    // git apply refuses the same diff.
    repo.write(".git/kept.diff", repo.git({"diff", "--binary", kept + "^", kept}));
    EXPECT_THROW(repo.git({"apply", "--check", ".git/kept.diff"}), std::runtime_error);
}

// A lock file another program left on the index is named, and the kept work not blamed.
TEST(RestoreKeptWork, NamesALockFileLeftOnTheIndex) {
    auto repo = TempRepo::with_commits(2);
    repo.write("file1.txt", "changed\n");
    const std::string kept = discarded_work(repo);
    // Git creates this file to claim the index, so its mere presence blocks writers, even when it
    // is empty.
    repo.write(".git/index.lock", "");
    // Listed with the lock in place: the restore must leave that file too, as another program may
    // own it.
    const auto before = test::folder_listing(repo.path());
    auto restored = restore_kept_ref(repo.path_text(), kept);
    ASSERT_FALSE(restored.has_value());
    EXPECT_EQ(restored.error(), "unable to create '" + (repo.path() / ".git" / "index.lock").string() +
                                    "': File exists: another git program may be running in this repository; "
                                    "when none is, remove that file and try again");
    EXPECT_EQ(test::folder_listing(repo.path()), before);
}

TEST(RestoreKeptStash, PutsTheStashBackAsTheNewest) {
    auto repo = TempRepo::with_commits(1);
    repo.write("file1.txt", "stashed\n");
    repo.git({"stash", "push", "-q", "-m", "half done"});
    auto opened = open_repo_at(repo.path_text());
    git_oid stash_id;
    ASSERT_EQ(git_oid_fromstr(&stash_id, first_line(repo.git({"rev-parse", "stash@{0}"})).c_str()), 0);
    // Puts the stash commit under the kept prefix directly, so the test depends on the restore and
    // not on a way of dropping stashes.
    auto kept = keep_ref(opened->get(), std::string{kept_stash_prefix}, stash_id, kept_stash_reflog_message);
    ASSERT_TRUE(kept.has_value()) << kept.error();
    // Releases the repository before git changes it. The name and id needed later are already held
    // in kept and stash_id.
    opened->reset();
    // This was the only stash, so from here on just the kept reference holds its commit, and the
    // restore has to make refs/stash anew.
    repo.git({"stash", "drop", "-q"});
    ReplayCopy copy{repo.path()};
    auto restored = restore_kept_ref(repo.path_text(), kept->refname);
    ASSERT_TRUE(restored.has_value()) << restored.error();
    EXPECT_EQ(restored->message, "Put the stash back as stash@{0} (On main: half done).");
    EXPECT_EQ(restored->commands, std::vector<std::string>{"git stash store -m 'On main: half done' " +
                                                           first_line(repo.git({"rev-parse", "stash"}))});
    EXPECT_EQ(copy.replay(restored->commands), repo_state(repo.path()));
    // The message is the one git wrote when stashing, branch name included, so the entry looks as
    // it did before the drop.
    EXPECT_EQ(repo.git({"stash", "list", "--format=%gs"}), "On main: half done\n");
}

TEST(RestoreKeptBranch, RemakesMovesOrResetsTheBranchAndKeepsWhereItWas) {
    auto repo = TempRepo::with_commits(2);
    repo.git({"branch", "feature"});
    // Stamps of now: a backup older than 30 days would be pruned by the backups the restores keep.
    const std::string main_backup = backup_of(repo, "main", now_unix_millis());
    const std::string feature_backup = backup_of(repo, "feature", now_unix_millis());
    const std::string tip = short_id(repo, "HEAD");

    // First case, the branch is gone: it is made again with one command, and no backup is needed
    // because nothing is overwritten.
    repo.git({"branch", "-D", "feature"});
    ReplayCopy remade_copy{repo.path()};
    auto remade = restore_kept_ref(repo.path_text(), feature_backup);
    ASSERT_TRUE(remade.has_value()) << remade.error();
    EXPECT_EQ(remade->message, "Made feature again, at " + tip + " (commit 2).");
    EXPECT_EQ(remade->commands, std::vector<std::string>{"git branch feature " + tip});
    EXPECT_EQ(remade_copy.replay(remade->commands), repo_state(repo.path()));
    // With the branch already at the kept commit there is nothing to do, and the answer says so
    // instead of failing.
    EXPECT_EQ(restore_kept_ref(repo.path_text(), feature_backup)->message,
              "feature is at " + tip + " already.");

    // Second case, the branch is elsewhere and not checked out: where it stands is kept first,
    // then it moves. In the other order the old place would be lost.
    repo.git({"branch", "-f", "feature", "HEAD~1"});
    ReplayCopy moved_copy{repo.path()};
    auto moved = restore_kept_ref(repo.path_text(), feature_backup);
    ASSERT_TRUE(moved.has_value()) << moved.error();
    ASSERT_EQ(moved->commands.size(), 2u);
    // Cuts the reference out of "git update-ref NAME ID". The prefix has 15 characters, so the
    // last blank's position less 15 is the length of the name: with a name of 40 characters the
    // blank is at 55, and 55 - 15 = 40.
    const std::string moved_backup =
        moved->commands[0].substr(std::string{"git update-ref "}.size(), moved->commands[0].rfind(' ') - 15);
    EXPECT_EQ(moved->message, "Put feature back at " + tip +
                                  " (commit 2), without checking it out. Where it was is kept as " +
                                  moved_backup + ".");
    EXPECT_EQ(moved->commands[1], "git branch -f feature " + tip);
    EXPECT_EQ(moved_copy.replay(moved->commands), repo_state(repo.path()));
    EXPECT_EQ(repo.git({"reflog", "show", "-1", "--format=%gs", "feature"}),
              "morvik: put back from a backup\n");

    // Third case, the branch is checked out, so the work tree has to move with it. The edit to
    // file1.txt would be lost in that, hence the refusal until the tree is clean.
    repo.git({"reset", "-q", "--hard", "HEAD~1"});
    repo.write("file1.txt", "changed\n");
    EXPECT_EQ(restore_kept_ref(repo.path_text(), main_backup).error(),
              "main is checked out with uncommitted changes: commit, stash or discard them first. Nothing "
              "was changed.");
    repo.git({"checkout", "-q", "--", "file1.txt"});
    ReplayCopy reset_copy{repo.path()};
    auto reset = restore_kept_ref(repo.path_text(), main_backup);
    ASSERT_TRUE(reset.has_value()) << reset.error();
    // The new backup carries the real time, so the text is compared only up to its stamp, and
    // below only the last command is matched word for word.
    EXPECT_NE(reset->message.find(
                  ", and the working tree with it. Where it was is kept as refs/morvik/backup/main/"),
              std::string::npos)
        << reset->message;
    EXPECT_EQ(reset->commands.back(), "git reset --hard " + tip);
    EXPECT_EQ(reset_copy.replay(reset->commands), repo_state(repo.path()));
}

TEST(RestoreKeptBranch, RefusesABranchCheckedOutInAnotherWorktree) {
    auto repo = TempRepo::with_commits(2);
    repo.git({"branch", "feature"});
    // An old stamp does no harm here: the restore is refused before it makes a backup, and pruning
    // comes with making one.
    const std::string backup = backup_of(repo, "feature", 1'700'000'000'000);
    const auto elsewhere = repo.path().parent_path() / "elsewhere";
    repo.git({"worktree", "add", "-q", elsewhere.string(), "feature"});
    // Moves feature away from its backup. Without this the restore could answer that the branch is
    // there already and never come to the other worktree.
    test::run_git(elsewhere, {"reset", "-q", "--hard", "HEAD~1"});
    auto refused = restore_kept_ref(repo.path_text(), backup);
    ASSERT_FALSE(refused.has_value());
    // The path of the other worktree stands between the two parts and varies from run to run, so
    // only the start and end are checked.
    EXPECT_TRUE(refused.error().starts_with("feature is checked out in another worktree, "))
        << refused.error();
    EXPECT_TRUE(refused.error().ends_with(": put it back there. Nothing was changed.")) << refused.error();
}

// A branch named "stash" is backed up as a branch and restored as one; refs/stash is never touched.
TEST(RestoreKeptBranch, ABranchNamedStashComesBackAsABranch) {
    auto repo = TempRepo::with_commits(2);
    // This makes refs/heads/stash, while git's stashes live in refs/stash; the last check asks for
    // both names and must find the branch alone.
    repo.git({"branch", "stash"});
    const std::string backup = backup_of(repo, "stash", 1'700'000'000'000);
    EXPECT_EQ(backup, "refs/morvik/backup/stash/1700000000000");
    repo.git({"branch", "-D", "stash"});
    auto restored = restore_kept_ref(repo.path_text(), backup);
    ASSERT_TRUE(restored.has_value()) << restored.error();
    EXPECT_EQ(restored->message, "Made stash again, at " + short_id(repo, "HEAD") + " (commit 2).");
    EXPECT_EQ(repo.git({"for-each-ref", "--format=%(refname)", "refs/stash", "refs/heads/stash"}),
              "refs/heads/stash\n");
}

// A detached HEAD's backup is put back as a detached HEAD, never as a branch named HEAD.
TEST(RestoreKeptBranch, ADetachedHeadComesBackDetachedWithTheSameGuard) {
    auto repo = TempRepo::with_commits(2);
    repo.git({"checkout", "-q", "--detach", "HEAD~1"});
    const std::string backup = backup_of(repo, std::nullopt, 1'700'000'000'000);
    EXPECT_EQ(backup, "refs/morvik/backup/HEAD/1700000000000");
    const std::string kept_tip = short_id(repo, "HEAD");
    // HEAD still stands on the kept commit, so this is the case with nothing to do. The switch to
    // main below takes it away.
    EXPECT_EQ(restore_kept_ref(repo.path_text(), backup)->message, "HEAD is at " + kept_tip + " already.");
    repo.git({"switch", "-q", "main"});
    // A single untracked file is enough to count as uncommitted, though a checkout might well
    // leave it alone.
    repo.write("new.txt", "new\n");
    EXPECT_EQ(restore_kept_ref(repo.path_text(), backup).error(),
              "HEAD is checked out with uncommitted changes: commit, stash or discard them first. Nothing "
              "was changed.");
    std::filesystem::remove(repo.path() / "new.txt");
    ReplayCopy copy{repo.path()};
    auto restored = restore_kept_ref(repo.path_text(), backup);
    ASSERT_TRUE(restored.has_value()) << restored.error();
    // HEAD was on main, so the place it leaves is kept under main, not under HEAD. The old HEAD
    // backup isn't pruned by that either, since pruning stays within one branch's backups.
    EXPECT_TRUE(
        restored->message.starts_with("Put HEAD back at " + kept_tip +
                                      " (commit 1), detached, and the working tree with it. Where it was is "
                                      "kept as refs/morvik/backup/main/"))
        << restored->message;
    EXPECT_EQ(restored->commands.back(), "git checkout --detach " + kept_tip);
    EXPECT_EQ(copy.replay(restored->commands), repo_state(repo.path()));
    // A refs/heads/HEAD would show up in this list.
    EXPECT_EQ(repo.git({"for-each-ref", "--format=%(refname)", "refs/heads"}), "refs/heads/main\n");
    EXPECT_EQ(repo.git({"reflog", "show", "-1", "--format=%gs", "HEAD"}), "morvik: put back from a backup\n");
}

TEST(DropKept, ChecksEveryNameBeforeDeletingAny) {
    auto repo = TempRepo::with_commits(1);
    // Both names point at one commit, so deleting either loses no object; the test is about the
    // references alone.
    for (const char* name : {"refs/morvik/wip/1", "refs/morvik/wip/2"})
        repo.git({"update-ref", name, "HEAD"});
    EXPECT_EQ(drop_kept_ref(repo.path_text(), "refs/heads/main").error(),
              "refs/heads/main isn't something Morvik kept");
    // The first name exists and the second doesn't. The listing below still has both, so the
    // missing one was found before anything was deleted.
    EXPECT_EQ(drop_kept_refs(repo.path_text(), {"refs/morvik/wip/1", "refs/morvik/wip/9"}).error(),
              "nothing kept as refs/morvik/wip/9");
    EXPECT_EQ(drop_kept_refs(repo.path_text(), {}).error(), "nothing chosen");
    EXPECT_EQ(kept_names(repo), "refs/morvik/wip/1\nrefs/morvik/wip/2\n");
    ReplayCopy copy{repo.path()};
    // Named in reverse order: the commands follow the order of the request, not the order of the
    // names.
    auto dropped = drop_kept_refs(repo.path_text(), {"refs/morvik/wip/2", "refs/morvik/wip/1"});
    ASSERT_TRUE(dropped.has_value()) << dropped.error();
    EXPECT_EQ(dropped->message, "Deleted 2 kept refs.");
    EXPECT_EQ(dropped->commands, (std::vector<std::string>{"git update-ref -d refs/morvik/wip/2",
                                                           "git update-ref -d refs/morvik/wip/1"}));
    EXPECT_EQ(copy.replay(dropped->commands), repo_state(repo.path()));
    repo.git({"update-ref", "refs/morvik/wip/3", "HEAD"});
    // With a single reference the message gives its name instead of a count.
    EXPECT_EQ(drop_kept_refs(repo.path_text(), {"refs/morvik/wip/3"})->message, "Deleted refs/morvik/wip/3.");
}

}  // namespace
}  // namespace morvik::git
