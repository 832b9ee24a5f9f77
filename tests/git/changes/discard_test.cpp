// Both discards: what they change, replayed with git; the kept work around them.
#include "git/changes/discard.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <functional>

#include "git/change_fixtures.hpp"
#include "support/replay.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::first_line;
using test::kept_names;
using test::ReplayCopy;
using test::repo_state;
using test::TempRepo;

// The kept reference a discard named at the end of its message.
std::string kept_in(const std::string& message) {
    // The reference is what lies between this marker and the full stop that closes the message, so
    // one character is dropped at the end: "... is kept as refs/morvik/wip/x." gives
    // "refs/morvik/wip/x". A message without the marker gives an empty string, which fails the
    // callers' checks on the name.
    const std::string marker = " The uncommitted work is kept as ";
    auto at = message.find(marker);
    if (at == std::string::npos) return "";
    return message.substr(at + marker.size(), message.size() - at - marker.size() - 1);
}

TEST(DiscardPaths, DiscardsEveryKindOfChangeAsItsCommandLinesDo) {
    struct Case {
        std::string name;
        std::function<void(const TempRepo&)> change;
        // Without a value every change is discarded; a list limits the discard to the paths it
        // names.
        std::optional<std::vector<std::string>> paths;
        std::string message;
        std::vector<std::string> commands;  // after the update-ref line
    };
    const Case cases[] = {
        {"a staged rename",
         [](const TempRepo& r) {
             // A staged rename counts as two files. The old path is in HEAD and is restored from
             // there, while the new path is not and is removed from both the index and the work
             // tree.
             r.git({"mv", "file1.txt", "new.txt"});
         },
         std::nullopt,
         "Discarded the changes to 2 files.",
         {"git restore --source=HEAD --staged --worktree -- file1.txt", "git rm -f -q -- new.txt"}},
        {"staged and unstaged changes of one file",
         [](const TempRepo& r) {
             // The file has one change in the index and another on top of it in the work tree, yet
             // it counts once and a single restore resets both.
             r.write("file1.txt", "staged\n");
             r.git({"add", "file1.txt"});
             r.write("file1.txt", "unstaged\n");
         },
         std::nullopt,
         "Discarded the changes to file1.txt.",
         {"git restore --source=HEAD --staged --worktree -- file1.txt"}},
        {"an untracked file beside an ignored one, by list",
         [](const TempRepo& r) {
             // debug.log is named in the list but ignored, so it is neither deleted nor counted.
             // file2.txt is changed but not named, so it keeps its change. That leaves dir/new.txt
             // alone in the message and the commands.
             r.write(".git/info/exclude", "*.log\n");
             r.write("debug.log", "ignored\n");
             r.write("dir/new.txt", "new\n");
             r.write("file2.txt", "changed\n");
         },
         std::vector<std::string>{"dir/new.txt", "debug.log"},
         "Discarded the changes to dir/new.txt.",
         {"git clean -f -q -- dir/new.txt"}},
        {"a file made a folder in the index, by the file's name",
         [](const TempRepo& r) {
             // In HEAD file1.txt is a file, while the index and the work tree now hold a folder of
             // that name. Restoring the file has to clear the folder away, and the staged file
             // inside it gets no command of its own.
             r.git({"rm", "-q", "file1.txt"});
             r.write("file1.txt/inside.txt", "inside\n");
             r.git({"add", "file1.txt/inside.txt"});
         },
         std::vector<std::string>{"file1.txt"},
         "Discarded the changes to file1.txt.",
         {"git restore --source=HEAD --staged --worktree -- file1.txt"}},
        {"a deleted file and a new file in the index",
         [](const TempRepo& r) {
             // The file is removed from the work tree only, so the index still lists it. It needs
             // a restore, while added.txt, which HEAD does not have, needs a removal. The restore
             // comes first in the commands.
             std::filesystem::remove(r.path() / "file2.txt");
             r.write("added.txt", "added\n");
             r.git({"add", "added.txt"});
         },
         std::nullopt,
         "Discarded the changes to 2 files.",
         {"git restore --source=HEAD --staged --worktree -- file2.txt", "git rm -f -q -- added.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = TempRepo::with_commits(2);
        c.change(repo);
        // The copy is taken while the changes are still there, since the replayed commands need
        // the same changes to discard.
        ReplayCopy copy{repo.path()};
        auto discarded = discard_paths(repo.path_text(), c.paths);
        ASSERT_TRUE(discarded.has_value()) << discarded.error();
        const std::string kept = kept_in(discarded->message);
        EXPECT_TRUE(kept.starts_with("refs/morvik/wip/")) << discarded->message;
        EXPECT_EQ(discarded->message, c.message + " The uncommitted work is kept as " + kept + ".");
        // The first command is read and the rest sliced off below, and neither is valid on an
        // empty list.
        ASSERT_FALSE(discarded->commands.empty());
        const std::string kept_id = repo.git({"rev-parse", kept}).substr(0, 40);
        // Keeping the work is the first command, ahead of those that destroy anything. It names
        // the commit by its full id, which must be what the kept reference points to.
        EXPECT_EQ(discarded->commands.front(), "git update-ref " + kept + " " + kept_id);
        EXPECT_EQ(std::vector<std::string>(discarded->commands.begin() + 1, discarded->commands.end()),
                  c.commands);
        EXPECT_EQ(copy.replay(discarded->commands), repo_state(repo.path()));
    }
}

TEST(DiscardUnstagedPaths, KeepsWhatIsStagedAndDeletesUntrackedFiles) {
    auto repo = TempRepo::with_commits(2);
    repo.write("file1.txt", "staged\n");
    repo.git({"add", "file1.txt"});
    // file1.txt now differs three ways: between HEAD, the index and the work tree. Only the last
    // of these differences may go.
    repo.write("file1.txt", "unstaged\n");
    repo.write("file2.txt", "unstaged\n");
    repo.write("new.txt", "new\n");
    ReplayCopy copy{repo.path()};
    auto discarded = discard_unstaged_paths(repo.path_text(), std::nullopt);
    ASSERT_TRUE(discarded.has_value()) << discarded.error();
    const std::string kept = kept_in(discarded->message);
    EXPECT_EQ(discarded->message,
              "Discarded the unstaged changes to 3 files; what is staged stays. The uncommitted "
              "work is kept as " +
                  kept + ".");
    ASSERT_EQ(discarded->commands.size(), 3u);
    // Without a source, restore takes the content from the index. That brings file1.txt back to
    // "staged" and not to what HEAD holds.
    EXPECT_EQ(discarded->commands[1], "git restore --worktree -- file1.txt file2.txt");
    // The untracked file has no version in the index to go back to, so discarding it means
    // deleting it.
    EXPECT_EQ(discarded->commands[2], "git clean -f -- new.txt");
    EXPECT_EQ(copy.replay(discarded->commands), repo_state(repo.path()));
    EXPECT_EQ(test::read_file(repo.path() / "file1.txt"), "staged\n");
}

TEST(Discards, WithNothingToDiscardOrAMergeUnderWayLeaveNoKeptReference) {
    auto repo = TempRepo::with_commits(2);
    repo.write("file1.txt", "changed\n");
    // The repository does have a change, but not in the path asked for. This is a success with no
    // commands and not an error.
    auto nothing = discard_paths(repo.path_text(), std::vector<std::string>{"file2.txt"});
    ASSERT_TRUE(nothing.has_value()) << nothing.error();
    EXPECT_EQ(nothing->message, "Nothing to discard.");
    EXPECT_TRUE(nothing->commands.empty());
    // Once staged, the change is no longer in reach of the unstaged discard, so that one finds
    // nothing either.
    repo.git({"add", "file1.txt"});
    auto nothing_unstaged = discard_unstaged_paths(repo.path_text(), std::nullopt);
    ASSERT_TRUE(nothing_unstaged.has_value()) << nothing_unstaged.error();
    EXPECT_EQ(nothing_unstaged->message, "Nothing unstaged to discard.");
    // Neither call may leave a reference behind, or the list of kept work would fill up with
    // entries that saved nothing.
    EXPECT_EQ(kept_names(repo), "");

    // The staged change from above has to go before the conflicted merge is set up on the same
    // file.
    repo.git({"reset", "-q", "--hard"});
    test::start_conflicted_merge(repo);
    for (auto discard : {discard_paths, discard_unstaged_paths})
        EXPECT_EQ(discard(repo.path_text(), std::nullopt).error(),
                  "another operation (merge, rebase, …) is in progress");
    // The refusal must come before any work is kept, so a refused discard leaves no reference
    // either.
    EXPECT_EQ(kept_names(repo), "");
}

// Without commits there is no HEAD to keep against: the work is kept in a commit of its own.
TEST(Discards, KeepTheWorkOfARepositoryWithoutCommits) {
    auto repo = TempRepo::empty();
    repo.write("draft.txt", "only here\n");
    auto discarded = discard_paths(repo.path_text(), std::nullopt);
    ASSERT_TRUE(discarded.has_value()) << discarded.error();
    const std::string kept = kept_in(discarded->message);
    ASSERT_FALSE(kept.empty()) << discarded->message;
    EXPECT_FALSE(std::filesystem::exists(repo.path() / "draft.txt"));
    // The empty text before the bar shows that the kept commit has no parent. Its author is the
    // program and not the user.
    EXPECT_EQ(repo.git({"log", "--format=%P|%an", kept}), "|Morvik\n");
    EXPECT_EQ(repo.git({"show", kept + ":draft.txt"}), "only here\n");
}

// Conflicts left in the index by a stash apply, with no operation under way.
TEST(Discards, KeepConflictedFilesAsTheirWorkFilesHoldThem) {
    auto repo = TempRepo::with_commits(1);
    repo.write("file1.txt", "stashed\n");
    // Stashing puts file1.txt back to its committed content. The next commit then changes the same
    // file another way, so applying the stash must conflict.
    repo.git({"stash", "-q"});
    repo.write("file1.txt", "committed\n");
    repo.commit_all("committed");
    EXPECT_ANY_THROW(repo.git({"stash", "apply", "-q"}));
    // Confirms that the index really has unmerged entries. A stash apply records no merge in
    // progress, so the discard is not refused as it would be during a merge.
    ASSERT_NE(repo.git({"ls-files", "-u"}), "");
    // This is the file with its conflict markers. The kept commit must hold exactly this text,
    // since a commit has room for only one version of the path and not for the conflicting sides.
    const std::string conflicted = test::read_file(repo.path() / "file1.txt");
    auto discarded = discard_paths(repo.path_text(), std::nullopt);
    ASSERT_TRUE(discarded.has_value()) << discarded.error();
    const std::string kept = kept_in(discarded->message);
    ASSERT_FALSE(kept.empty()) << discarded->message;
    EXPECT_EQ(repo.git({"show", kept + ":file1.txt"}), conflicted);
    EXPECT_EQ(test::read_file(repo.path() / "file1.txt"), "committed\n");
    // Discarding must also clear the unmerged entries, not only rewrite the file.
    EXPECT_EQ(repo.git({"ls-files", "-u"}), "");
}

// An untracked nested repository is left where it is, as git's restore and clean leave it, and
// the kept work leaves it out; the rest is discarded.
TEST(Discards, LeaveANestedRepositoryAloneAndDiscardTheRest) {
    for (bool unstaged_only : {false, true}) {
        SCOPED_TRACE(unstaged_only ? "discard_unstaged_paths" : "discard_paths");
        auto repo = TempRepo::with_commits(1);
        // One untracked and one changed file give a count of two in both variants. The nested
        // repositories must not add to it.
        repo.write("a.txt", "only here\n");
        repo.write("file1.txt", "changed\n");
        // One nested repository lies inside an untracked folder and the other at the top level, so
        // both depths are covered.
        test::make_nested_repository(repo, "vendor/other");
        test::make_nested_repository(repo, "top");
        ReplayCopy copy(repo.path());
        auto discarded = unstaged_only ? discard_unstaged_paths(repo.path_text(), std::nullopt)
                                       : discard_paths(repo.path_text(), std::nullopt);
        ASSERT_TRUE(discarded.has_value()) << discarded.error();
        const std::string kept = kept_in(discarded->message);
        ASSERT_TRUE(kept.starts_with("refs/morvik/wip/")) << discarded->message;
        EXPECT_EQ(discarded->message,
                  (unstaged_only ? "Discarded the unstaged changes to 2 files; what is staged stays."
                                 : "Discarded the changes to 2 files.") +
                      std::string{" The uncommitted work is kept as "} + kept + ".");
        EXPECT_EQ(copy.replay(discarded->commands), repo_state(repo.path()));
        // The nested repository has uncommitted changes of its own, which the kept work would not
        // contain. Deleting it would lose them.
        EXPECT_EQ(test::read_file(repo.path() / "vendor/other/inside.txt"), "changed inside\n");
        EXPECT_EQ(repo.git({"ls-tree", "-r", "--name-only", kept}), "a.txt\nfile1.txt\n");
    }
}

// The index is locked by another program: the discard fails after it deleted a.txt, so the kept
// work is the only place a.txt still is.
// An untracked file that is a mount point cannot be deleted, even by root: the discard stops there.
class MountedFile {
public:
    MountedFile(const std::filesystem::path& source, const std::filesystem::path& at) : at_(at) {
        // A bind mount puts the source file on top of an existing one, so both paths must exist.
        // It needs privileges that many environments withhold, so failure is recorded for the
        // caller to check instead of being reported as an error.
        mounted_ = ::mount(source.c_str(), at_.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~MountedFile() {
        // MNT_DETACH takes the mount out of the tree at once even if the file is still in use.
        // Without the unmount the file could not be deleted when its folder is cleaned up.
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

// The discard deletes a.txt and then fails on zz.txt, which is a mount point. By then a.txt exists
// only in the kept commit, so the error has to name that reference just as a success message does.
TEST(Discards, AFailurePartWayKeepsTheKeptWorkAndNamesIt) {
    auto repo = TempRepo::with_commits(1);
    repo.write("a.txt", "only here\n");
    repo.write("zz.txt", "in the way\n");
    // Declared after the repository, so it is destroyed first and the mount is gone before the
    // repository is. The bound content stays readable at zz.txt even after the name a.txt is
    // deleted.
    MountedFile in_the_way{repo.path() / "a.txt", repo.path() / "zz.txt"};
    if (!in_the_way.mounted()) GTEST_SKIP() << "bind mounts are not allowed here";
    auto discarded = discard_paths(repo.path_text(), std::nullopt);
    ASSERT_FALSE(discarded.has_value());
    // Only the start is compared, because the reason that follows comes from the system.
    EXPECT_TRUE(discarded.error().starts_with("could not delete zz.txt: ")) << discarded.error();
    EXPECT_FALSE(std::filesystem::exists(repo.path() / "a.txt")) << discarded.error();
    const std::string kept = kept_names(repo);
    ASSERT_TRUE(kept.starts_with("refs/morvik/wip/")) << kept;
    // The list holds a single name followed by a newline, which is cut off here so the name can be
    // used in the message and as a revision.
    const std::string name = kept.substr(0, kept.size() - 1);
    EXPECT_TRUE(discarded.error().ends_with(" The uncommitted work is kept as " + name + "."))
        << discarded.error();
    EXPECT_EQ(repo.git({"show", name + ":a.txt"}), "only here\n");
}

}  // namespace
}  // namespace morvik::git
