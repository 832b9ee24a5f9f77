// Stashes saved, applied, popped and dropped, each replayed with git; their refusals and the
// kept references of dropped stashes.
#include "git/stashes/stash.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "git/change_fixtures.hpp"
#include "git/kept/kept_list.hpp"
#include "git/stash_fixtures.hpp"
#include "support/replay.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::first_line;
using test::kept_names;
using test::ReplayCopy;
using test::repo_state;
using test::side_trees;
using test::TempRepo;
using test::without_side_commit_ids;

// Two commits, a staged change, an unstaged change and an untracked file in a new folder.
TempRepo changed_repo() {
    // One file in each state, so a stash with untracked files counts three and one without them
    // counts two.
    auto repo = TempRepo::with_commits(2);
    repo.write("file1.txt", "staged\n");
    repo.git({"add", "file1.txt"});
    repo.write("file2.txt", "unstaged\n");
    repo.write("notes/new.txt", "untracked\n");
    return repo;
}

// Three stashes, stash@{0} the newest, each changing file1.txt.
TempRepo stashed_repo() {
    auto repo = TempRepo::with_commits(1);
    // Each push moves the older ones up by one: "first" ends as stash@{2}, "second" as stash@{1}
    // and "third" as stash@{0}.
    for (const auto* text : {"first", "second", "third"}) {
        repo.write("file1.txt", std::string{text} + "\n");
        repo.git({"stash", "push", "-q", "-m", text});
    }
    return repo;
}

// Each case saves through stash, replays the reported command on a copy, and then lets git pop the
// result, so both the saved commits and the way back are checked.
TEST(Stash, SavesTheWorkAsGitWould) {
    struct Case {
        std::string name;
        std::string message;
        StashUntracked untracked;
        std::string author;
        std::string answer;
        std::string command;
        std::string left;  // git status after the stash
    };
    // The message is trimmed before use: " Before merging side " loses its outer blanks in the
    // answer and in the command, and "  " counts as no message, so the command has no -m.
    const Case cases[] = {
        {"with a message and untracked files", " Before merging side ", StashUntracked::Included, "Ada",
         "Stashed 3 files as stash@{0}: Before merging side.",
         "git -c user.name=Ada -c user.email=ada@example.com stash push -u -m 'Before merging side'", ""},
        {"without a message, untracked left", "  ", StashUntracked::Left, "Ada",
         "Stashed 2 files as stash@{0}.", "git -c user.name=Ada -c user.email=ada@example.com stash push",
         "?? notes/new.txt\n"},
        {"without an identity the program signs", "", StashUntracked::Left, "",
         "Stashed 2 files as stash@{0}.", "git -c user.name=Morvik -c user.email=morvik@localhost stash push",
         "?? notes/new.txt\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = changed_repo();
        // Must be taken before the stash, while the work is still in the tree; a later copy would
        // have nothing left for the replayed push to save.
        ReplayCopy copy(repo.path());
        auto done = stash(repo.path_text(), c.message, c.untracked, c.author, "ada@example.com");
        ASSERT_TRUE(done.has_value()) << done.error();
        EXPECT_EQ(without_side_commit_ids(copy.replay(done->commands)),
                  without_side_commit_ids(repo_state(repo.path())));
        EXPECT_EQ(done->message, c.answer);
        EXPECT_EQ(done->commands, std::vector<std::string>{c.command});
        EXPECT_EQ(repo.git({"status", "--porcelain", "--untracked-files=all"}), c.left);
        // The replay runs in the copy, so this repository must hold one stash; a stash@{1} would
        // mean the work was saved twice.
        EXPECT_EQ(repo.git({"stash", "list"}).find("stash@{1}"), std::string::npos);
        const std::string signer = c.author.empty() ? "Morvik <morvik@localhost>" : "Ada <ada@example.com>";
        EXPECT_EQ(repo.git({"log", "-1", "--format=%an <%ae>", "stash@{0}"}), signer + "\n");
        // git's own apply of the stash gives the work back.
        repo.git({"stash", "pop", "-q", "--index"});
        EXPECT_EQ(repo.git({"show", ":file1.txt"}), "staged\n");
        // The same for each case: where the untracked file was left out it never went away, and
        // where it was included the pop restores it.
        EXPECT_EQ(repo.git({"status", "--porcelain", "--untracked-files=all"}),
                  "M  file1.txt\n M file2.txt\n?? notes/new.txt\n");
    }
}

// git stash push removes only what the stash holds: ignored files (also inside an untracked
// folder), nested repositories and what is not a file or link stay where they are.
TEST(Stash, RemovesOnlyWhatTheStashHoldsAsGitDoes) {
    // The step named before runs on top of a changed file1.txt and ahead of the copy, so the count
    // in each answer is file1.txt plus whatever the step adds that can be stashed.
    struct Case {
        std::string name;
        std::function<void(const TempRepo&)> before;
        StashUntracked untracked;
        std::string answer;
    };
    const Case cases[] = {
        {"ignored files inside an untracked folder",
         [](const TempRepo& r) {
             // Of these five files only newdir/u.txt is not ignored; with file1.txt that makes
             // two. The ignored files beside it must keep newdir in place when u.txt is removed.
             r.write("newdir/u.txt", "untracked\n");
             r.write("newdir/secret.log", "ignored\n");
             r.write("newdir/build/out.o", "ignored folder\n");
             r.write("only-ignored/a.log", "ignored\n");
             r.write("top.log", "ignored\n");
         },
         StashUntracked::Included, "Stashed 2 files as stash@{0}."},
        {"a nested repository with work of its own",
         [](const TempRepo& r) { test::make_nested_repository(r, "vendor/other"); }, StashUntracked::Included,
         "Stashed 1 file as stash@{0}."},
        {"a file removed from the index and written again",
         [](const TempRepo& r) {
             // file2.txt is now a staged deletion and an untracked file at once. It is counted
             // once, so the answer is two files, not three.
             r.git({"rm", "-q", "--cached", "file2.txt"});
             r.write("file2.txt", "written again\n");
         },
         StashUntracked::Included, "Stashed 2 files as stash@{0}."},
        {"a staged new file, an untracked link and an executable",
         [](const TempRepo& r) {
             // staged.txt, deep/link, run.sh and file1.txt make four. The link must be stored as a
             // link and run.sh with its executable bit, or the trees compared below would differ.
             r.write("staged.txt", "staged\n");
             r.git({"add", "staged.txt"});
             std::filesystem::create_directories(r.path() / "deep");
             std::filesystem::create_symlink("file2.txt", r.path() / "deep/link");
             r.write("run.sh", "#!/bin/sh\n");
             std::filesystem::permissions(r.path() / "run.sh", std::filesystem::perms::owner_exec,
                                          std::filesystem::perm_options::add);
         },
         StashUntracked::Included, "Stashed 4 files as stash@{0}."},
        {"a staged rename, a deletion and a detached HEAD",
         [](const TempRepo& r) {
             // A rename counts as two files, the old path and the new one: file1.txt, file2.txt,
             // moved.txt and the deleted .gitignore make four. The detached HEAD leaves no branch
             // name for the stash's message.
             r.git({"mv", "file2.txt", "moved.txt"});
             std::filesystem::remove(r.path() / ".gitignore");
             r.git({"switch", "-q", "--detach"});
         },
         StashUntracked::Included, "Stashed 4 files as stash@{0}."},
        {"untracked files left out",
         [](const TempRepo& r) {
             // With untracked files left out, neither u.txt nor the nested repository counts, and
             // just file1.txt is stashed.
             r.write("newdir/u.txt", "untracked\n");
             r.write("newdir/secret.log", "ignored\n");
             test::make_nested_repository(r, "vendor/other");
         },
         StashUntracked::Left, "Stashed 1 file as stash@{0}."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = TempRepo::with_commits(2);
        // Committed first, so that the ignore rules hold while the case is set up and .gitignore
        // itself is not part of the work.
        repo.write(".gitignore", "*.log\nbuild/\n");
        repo.commit_all("ignore logs");
        // Gives each case a tracked change; the nested repository alone would leave nothing to
        // stash.
        repo.write("file1.txt", "changed\n");
        c.before(repo);
        ReplayCopy copy(repo.path());
        auto done = stash(repo.path_text(), "", c.untracked, "Ada", "ada@example.com");
        ASSERT_TRUE(done.has_value()) << done.error();
        EXPECT_EQ(done->message, c.answer);
        EXPECT_EQ(without_side_commit_ids(copy.replay(done->commands)),
                  without_side_commit_ids(repo_state(repo.path())));
        // The side commits' ids were masked above, so their trees are compared here: a tree's id
        // depends on content alone and not on the time. The copy has a stash to read only once the
        // replay above has run.
        EXPECT_EQ(side_trees(repo.path()), side_trees(copy.path()));
    }
}

// Index and configuration states where the save used to part from git's: each is stashed and
// popped, and the stash's trees and the repository after each step match git's push and pop.
TEST(Stash, EdgesOfTheIndexAndTheConfigurationAsGitHasThem) {
    struct Case {
        std::string name;
        std::function<void(const TempRepo&)> before;
        bool pops = true;  // ignoring case, libgit2 counts the second spelling as untracked
    };
    const Case cases[] = {
        {"a staged new file deleted from the work tree",
         [](const TempRepo& r) {
             // The index holds n.txt while the work tree doesn't, so the stash's index commit and
             // its work tree commit must differ in that file.
             r.write("n.txt", "new\n");
             r.git({"add", "n.txt"});
             std::filesystem::remove(r.path() / "n.txt");
         }},
        {"an untracked executable with core.fileMode off",
         [](const TempRepo& r) {
             // With this setting git doesn't trust the executable bit and records a new file as a
             // plain one; a stash that stored the bit would get another tree than git's.
             r.git({"config", "core.fileMode", "false"});
             r.write("run.sh", "#!/bin/sh\n");
             std::filesystem::permissions(r.path() / "run.sh", std::filesystem::perms::owner_exec,
                                          std::filesystem::perm_options::add);
         }},
        {"a tracked file renamed in case only with core.ignorecase on",
         [](const TempRepo& r) {
             // The index keeps file1.txt while the folder has FILE1.txt. The edit of file2.txt
             // makes sure there is a change to stash whatever the renamed file counts as.
             r.git({"config", "core.ignorecase", "true"});
             std::filesystem::rename(r.path() / "file1.txt", r.path() / "FILE1.txt");
             r.write("file2.txt", "changed\n");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = TempRepo::with_commits(2);
        c.before(repo);
        // Two copies are needed, one for each step: this one still has the work in its tree, and
        // the one before the pop already has the stash.
        ReplayCopy before_save(repo.path());
        auto saved = stash(repo.path_text(), "", StashUntracked::Included, "Ada", "ada@example.com");
        ASSERT_TRUE(saved.has_value()) << saved.error();
        EXPECT_EQ(without_side_commit_ids(before_save.replay(saved->commands)),
                  without_side_commit_ids(repo_state(repo.path())));
        EXPECT_EQ(side_trees(repo.path()), side_trees(before_save.path()));
        if (!c.pops) continue;
        ReplayCopy before_pop(repo.path());
        auto popped = apply_stash(repo.path_text(), 0, StashApply::Pop);
        ASSERT_TRUE(popped.has_value()) << popped.error();
        // No ids are masked here: the second copy was made after the save, so it shares the very
        // same stash commits.
        EXPECT_EQ(before_pop.replay(popped->commands), repo_state(repo.path()));
    }
}

// git cannot stash an entry only marked as to be added (git add -N), and refuses; so does this.
TEST(Stash, RefusesAnEntryOnlyMarkedToBeAdded) {
    auto repo = TempRepo::with_commits(1);
    repo.write("file1.txt", "changed\n");
    repo.write("n.txt", "new\n");
    repo.git({"add", "-N", "n.txt"});
    // git is tried in a throwaway copy, so its failed push can't touch the repository whose state
    // is recorded next.
    EXPECT_THROW(test::run_git(ReplayCopy(repo.path()).path(), {"stash", "push", "-q"}), std::exception);
    const std::string before = repo_state(repo.path());
    // Leaving untracked files out doesn't help: n.txt has an entry in the index, so it is refused
    // both ways.
    for (auto untracked : {StashUntracked::Left, StashUntracked::Included}) {
        auto saved = stash(repo.path_text(), "", untracked, "Ada", "ada@example.com");
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error(),
                  "cannot stash 'n.txt', which is only marked to be added (git add -N): stage it or remove "
                  "it from the index first; nothing was stashed");
    }
    EXPECT_EQ(repo_state(repo.path()), before);
}

// Nothing to stash is a success without commands, not an error, so a caller has to look at the
// message or the commands to learn that no stash was made.
TEST(Stash, NothingToStashSaysWhetherUntrackedFilesWereLeftOut) {
    auto repo = TempRepo::with_commits(1);
    for (auto untracked : {StashUntracked::Left, StashUntracked::Included}) {
        auto clean = stash(repo.path_text(), "", untracked, "Ada", "ada@example.com");
        ASSERT_TRUE(clean.has_value()) << clean.error();
        EXPECT_EQ(clean->message, "Nothing to stash.");
        EXPECT_TRUE(clean->commands.empty());
    }
    repo.write("new.txt", "x\n");
    // The same call on a clean tree gives the short answer; the untracked file turns it into the
    // one that tells the user why nothing was saved.
    auto only_untracked = stash(repo.path_text(), "", StashUntracked::Left, "Ada", "ada@example.com");
    ASSERT_TRUE(only_untracked.has_value());
    EXPECT_EQ(only_untracked->message, "Nothing to stash: only untracked files, and they weren't included.");
    EXPECT_TRUE(only_untracked->commands.empty());
    EXPECT_EQ(repo.git({"stash", "list"}), "");
}

TEST(ApplyStash, AppliesAndPopsAsTheirCommandLinesDo) {
    for (auto apply : {StashApply::Keep, StashApply::Pop}) {
        auto repo = stashed_repo();
        // A commit on top moves HEAD away from the commit the stashes were made on, so this is a
        // merge onto another base. It leaves file1.txt alone, and no conflict arises.
        repo.write("file0.txt", "tracked elsewhere\n");
        repo.git({"add", "file0.txt"});
        repo.git({"commit", "-q", "-m", "another file"});
        ReplayCopy copy(repo.path());
        // The middle stash is chosen, so taking the newest by mistake would show in the diff, and
        // popping the wrong one would show in the state.
        auto done = apply_stash(repo.path_text(), 1, apply);
        ASSERT_TRUE(done.has_value()) << done.error();
        if (apply == StashApply::Keep) {
            EXPECT_EQ(done->message,
                      "Applied stash@{1} (second): its changes are back; it stays in the list.");
            EXPECT_EQ(done->commands, std::vector<std::string>{"git stash apply 'stash@{1}'"});
        } else {
            EXPECT_EQ(done->message, "Popped stash@{1} (second): its changes are back, and it is gone.");
            EXPECT_EQ(done->commands, std::vector<std::string>{"git stash pop 'stash@{1}'"});
        }
        // git diff compares the work tree with the index, so finding the line here means the
        // change came back unstaged.
        EXPECT_NE(repo.git({"diff"}).find("+second"), std::string::npos);
        EXPECT_EQ(copy.replay(done->commands), repo_state(repo.path()));
    }
}

// On the commit it was saved on, a pop writes only where the stash differs from it: every kind
// of change must still come back as git's pop brings it back.
TEST(ApplyStash, PoppedOnItsBaseBringsBackWhatGitsPopBrings) {
    struct Case {
        std::string name;
        std::function<void(const TempRepo&)> change;
    };
    // The pop is replayed without --index, so what was staged before the save need not be staged
    // afterwards. Comparing whole states pins down where each change ends up, for every kind.
    const Case cases[] = {
        {"modified, deleted and untracked in a new folder",
         [](const TempRepo& r) {
             r.write("file1.txt", "changed\n");
             std::filesystem::remove(r.path() / "file2.txt");
             r.write("notes/deep/new.txt", "untracked\n");
         }},
        {"a staged new file and a staged deletion",
         [](const TempRepo& r) {
             r.write("dir/staged.txt", "staged\n");
             r.git({"add", "dir/staged.txt"});
             r.git({"rm", "-q", "file1.txt"});
         }},
        {"an executable bit and a link for a file",
         [](const TempRepo& r) {
             // Only the mode of file2.txt changes, not its content, and file1.txt changes from a
             // file to a link: a comparison by content alone would miss the first.
             std::filesystem::permissions(r.path() / "file2.txt", std::filesystem::perms::owner_exec,
                                          std::filesystem::perm_options::add);
             std::filesystem::remove(r.path() / "file1.txt");
             std::filesystem::create_symlink("file2.txt", r.path() / "file1.txt");
         }},
        {"a folder emptied and an untracked file beside it",
         [](const TempRepo& r) {
             // kept.txt is the sole file in dir, and git doesn't track empty folders, so the pop
             // has to leave dir as git leaves it.
             std::filesystem::remove(r.path() / "dir/kept.txt");
             r.write("dir2/new.txt", "untracked\n");
         }},
        {"a file replaced by a folder and a folder by a file, both staged",
         [](const TempRepo& r) {
             // git rm also takes away the folder dir once it is empty, which makes room for a file
             // of that name below; file2.txt likewise has to go before a folder can take its
             // place.
             r.git({"rm", "-q", "file2.txt", "dir/kept.txt"});
             r.write("file2.txt/inner.txt", "inside\n");
             r.write("dir", "now a file\n");
             r.git({"add", "file2.txt/inner.txt", "dir"});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = TempRepo::with_commits(2);
        repo.write("dir/kept.txt", "kept\n");
        // No commit follows this one, so HEAD is still the stash's base when it is popped.
        repo.commit_all("a folder");
        c.change(repo);
        auto saved = stash(repo.path_text(), "", StashUntracked::Included, "Ada", "ada@example.com");
        ASSERT_TRUE(saved.has_value()) << saved.error();
        // Taken between save and pop: the replayed pop needs the stash in the list and a clean
        // tree.
        ReplayCopy copy(repo.path());
        auto done = apply_stash(repo.path_text(), 0, StashApply::Pop);
        ASSERT_TRUE(done.has_value()) << done.error();
        EXPECT_EQ(copy.replay(done->commands), repo_state(repo.path()));
    }
}

// HEAD has a folder p; git's stash push -u took it away and kept an untracked file (or
// executable) p in its place: the folder's files go with the stash's work, so p has room.
TEST(ApplyStash, AnUntrackedFileWhereTheStashRemovedAFolderIsPoppedAsGitPopsIt) {
    for (bool executable : {false, true}) {
        SCOPED_TRACE(executable ? "executable" : "file");
        auto repo = TempRepo::with_commits(1);
        repo.write("p/inner.txt", "inner\n");
        repo.write("p/deep/more.txt", "more\n");
        repo.commit_all("a folder");
        std::filesystem::remove_all(repo.path() / "p");
        repo.write("p", "a file now\n");
        if (executable)
            std::filesystem::permissions(repo.path() / "p", std::filesystem::perms::owner_exec,
                                         std::filesystem::perm_options::add);
        // Saves the two files of the folder as deleted and p as untracked, then restores the
        // folder from HEAD. The pop must therefore remove p/inner.txt and p/deep/more.txt before
        // it can write p.
        repo.git({"stash", "push", "-q", "-u"});
        ReplayCopy twin(repo.path());
        auto done = apply_stash(repo.path_text(), 0, StashApply::Pop);
        ASSERT_TRUE(done.has_value()) << done.error();
        // The yardstick is a fixed git command and not the reported ones, so a wrong result can't
        // be hidden by a command that repeats it.
        EXPECT_EQ(without_side_commit_ids(repo_state(repo.path())),
                  without_side_commit_ids(twin.replay({"git stash pop -q"})));
    }
}

TEST(ApplyStash, AConflictingStashIsUndoneAndStaysListed) {
    auto repo = stashed_repo();
    repo.write("file1.txt", "main moved on\n");
    // extra.txt would apply without trouble, so the undo has something to take away again besides
    // the conflicting file.
    repo.write("extra.txt", "from the stash\n");
    repo.git({"add", "extra.txt"});
    repo.git({"stash", "push", "-q", "-m", "conflicting"});  // stash@{0}: file1 and extra.txt
    // file1.txt now has three different contents: in the stash's base, in the stash and in HEAD.
    // That makes the merge conflict, and committing it keeps the tree clean, so the refusal for
    // uncommitted changes doesn't come first.
    repo.write("file1.txt", "committed differently\n");
    repo.commit_all("file1 differs");
    const std::string before = repo_state(repo.path());
    const std::string list = repo.git({"stash", "list"});
    auto done = apply_stash(repo.path_text(), 0, StashApply::Pop);
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error(),
              "stash@{0} can't be applied here: its changes conflict with what is checked out. Nothing was "
              "changed; it is still there.");
    EXPECT_EQ(repo_state(repo.path()), before);
    // A pop that fails must not drop its entry: the three older stashes and the new one are still
    // listed in the same order.
    EXPECT_EQ(repo.git({"stash", "list"}), list);
}

// The undo writes every file it puts back anew: a work file that is a hard link of a file
// elsewhere leaves that file as it was.
TEST(ApplyStash, TheUndoOfAConflictingStashWritesNoFileElsewhere) {
    auto repo = stashed_repo();
    repo.write("file1.txt", "main moved on\n");
    repo.write("extra.txt", "from the stash\n");
    repo.git({"add", "extra.txt"});
    repo.git({"stash", "push", "-q", "-m", "conflicting"});
    repo.write("file1.txt", "committed differently\n");
    repo.commit_all("file1 differs");
    test::TempDir outside;
    const auto linked = outside / "file1.txt";
    // The same text as the committed file1.txt, so the link put in its place is no uncommitted
    // change and the apply gets as far as the conflict.
    test::write_file(linked, "committed differently\n");
    std::filesystem::remove(repo.path() / "file1.txt");
    // A hard link can't be made over an existing name, hence the removal above. It also needs both
    // temporary folders on one file system, or this call throws.
    std::filesystem::create_hard_link(linked, repo.path() / "file1.txt");
    const std::string before = repo_state(repo.path());

    ASSERT_FALSE(apply_stash(repo.path_text(), 0, StashApply::Pop).has_value());
    EXPECT_EQ(repo_state(repo.path()), before);
    EXPECT_EQ(test::read_file(linked), "committed differently\n");
    // The two names no longer share one file: the work file was replaced, not written through the
    // link. Equal text alone wouldn't show that, since the undo puts back the same content.
    EXPECT_FALSE(std::filesystem::equivalent(linked, repo.path() / "file1.txt"));
}

TEST(ApplyStash, RefusalsChangeNothing) {
    struct Case {
        std::string name;
        std::function<void(const TempRepo&)> before;
        std::uint64_t index;
        std::string error;
    };
    // The untracked new.txt counts as an uncommitted change even though no stash touches it. Three
    // stashes have the indices 0 to 2, so 3 is the first one missing.
    const Case cases[] = {
        {"an untracked file", [](const TempRepo& r) { r.write("new.txt", "x\n"); }, 0,
         "1 file has uncommitted changes: commit, stash or discard them first, so stash@{0} doesn't mix with "
         "them. Nothing was changed."},
        {"two changes",
         [](const TempRepo& r) {
             r.write("new.txt", "x\n");
             r.write("file1.txt", "x\n");
         },
         2,
         "2 files have uncommitted changes: commit, stash or discard them first, so stash@{2} doesn't mix "
         "with "
         "them. Nothing was changed."},
        {"a missing stash", nullptr, 3, "no stash@{3}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = stashed_repo();
        // The last case has no step; calling an empty std::function would throw.
        if (c.before) c.before(repo);
        const std::string before = repo_state(repo.path());
        auto done = apply_stash(repo.path_text(), c.index, StashApply::Keep);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), c.error);
        EXPECT_EQ(repo_state(repo.path()), before);
    }
}

// git restores a stash's untracked file only where nothing is; libgit2 would write over an
// ignored file there, also on the way to a refusal.
TEST(ApplyStash, RefusesWhereSomethingHoldsAnUntrackedPath) {
    struct Case {
        std::string name;
        std::function<void(const TempRepo&)> before;  // after the stash, before the apply
        std::string reason;
    };
    // Ignoring the paths after the stash was made keeps the files in the way from counting as
    // uncommitted changes, which would be refused earlier with another message. The commit keeps
    // .gitignore itself from counting.
    auto ignore_tmp = [](const TempRepo& r) {
        r.write(".gitignore", "*.tmp\nd\n");
        r.commit_all("ignore tmp");
    };
    const Case cases[] = {
        {"an ignored file of the same path",
         [&](const TempRepo& r) {
             ignore_tmp(r);
             r.write("x.tmp", "precious, ignored\n");
         },
         "x.tmp already exists, no checkout"},
        {"two of them, with a change that would conflict as well",
         [&](const TempRepo& r) {
             ignore_tmp(r);
             // Both blocked paths are named in sorted order, and they are reported in place of the
             // conflict in file1.txt. The later commit doesn't pick them up, as they are ignored.
             r.write("x.tmp", "precious, ignored\n");
             r.write("sub/y.tmp", "precious too\n");
             r.write("file1.txt", "committed differently\n");
             r.commit_all("file1 differs");
         },
         "sub/y.tmp, x.tmp already exist, no checkout"},
        {"an ignored file where the stash has a folder",
         [&](const TempRepo& r) {
             ignore_tmp(r);
             // The error names the path the stash wants to write, d/z.txt, although what stands in
             // the way is the file d.
             r.write("d", "a file, ignored\n");
         },
         "d/z.txt already exists, no checkout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = TempRepo::with_commits(1);
        repo.write("file1.txt", "stashed\n");
        repo.write("x.tmp", "stashed untracked\n");
        repo.write("sub/y.tmp", "stashed untracked\n");
        repo.write("d/z.txt", "stashed untracked\n");
        // The push takes the three untracked files out of the tree, so each path is free until the
        // case puts something there.
        repo.git({"stash", "push", "-q", "-u"});
        c.before(repo);
        const std::string before = repo_state(repo.path());
        auto done = apply_stash(repo.path_text(), 0, StashApply::Pop);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), "stash@{0} can't be applied here: " + c.reason +
                                    ". Nothing was changed; it is still there.");
        EXPECT_EQ(repo_state(repo.path()), before);
        // git refuses too, though it writes the untracked files that have room.
        try {
            // Comes last because git may write some files before it fails, after which the state
            // could no longer be compared. The failure below is reached only if git succeeds.
            repo.git({"stash", "apply", "-q"});
            ADD_FAILURE() << "git applied the stash";
        } catch (const std::exception& e) {
            // The text is checked too, so that git failing for another reason doesn't pass as
            // agreement.
            EXPECT_NE(std::string{e.what()}.find("could not restore untracked files from stash"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(DropStash, KeepsTheStashThenDropsIt) {
    auto repo = stashed_repo();
    // Read before the drop: afterwards stash@{1} names the next older stash.
    const std::string id = first_line(repo.git({"rev-parse", "stash@{1}"}));
    ReplayCopy copy(repo.path());
    auto done = drop_stash(repo.path_text(), 1);
    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_EQ(copy.replay(done->commands), repo_state(repo.path()));
    // The name isn't known beforehand, so it is read from the repository and then used in the
    // expected message and commands.
    const std::string kept = first_line(kept_names(repo));
    ASSERT_TRUE(kept.starts_with(std::string{kept_stash_prefix})) << kept;
    EXPECT_EQ(done->message, "Dropped stash@{1} (second). It is kept 30 days as " + kept + ".");
    // The reference is made before the drop, so the commit is never without a name, even if the
    // second command fails.
    EXPECT_EQ(done->commands,
              (std::vector<std::string>{"git update-ref " + kept + " " + id, "git stash drop 'stash@{1}'"}));
    EXPECT_EQ(first_line(repo.git({"rev-parse", kept})), id);
    EXPECT_EQ(repo.git({"stash", "list", "--format=%s"}), "On main: third\nOn main: first\n");
}

// Each drop moves the older stashes down by one. Dropping 0 first would turn the old stash@{2}
// into stash@{1}, and the second command would miss it; from the top down, the indices still to
// come stay valid.
TEST(DropStashes, DropsFromTheHighestIndexDown) {
    auto repo = stashed_repo();
    const std::string oldest = first_line(repo.git({"rev-parse", "stash@{2}"}));
    const std::string newest = first_line(repo.git({"rev-parse", "stash@{0}"}));
    ReplayCopy copy(repo.path());
    // Out of order and with 2 given twice: the repeated index is dropped once, which leaves
    // "second" in the list.
    auto done = drop_stashes(repo.path_text(), {2, 0, 2});
    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_EQ(copy.replay(done->commands), repo_state(repo.path()));
    EXPECT_EQ(done->message, "Dropped 2 stashes. Each is kept 30 days under Kept.");
    // Two commands for each stash, the kept reference and then the drop: 2 times 2 is 4.
    ASSERT_EQ(done->commands.size(), 4u);
    EXPECT_TRUE(done->commands[0].ends_with(" " + oldest));
    EXPECT_EQ(done->commands[1], "git stash drop 'stash@{2}'");
    EXPECT_TRUE(done->commands[2].ends_with(" " + newest));
    EXPECT_EQ(done->commands[3], "git stash drop 'stash@{0}'");
    EXPECT_EQ(repo.git({"stash", "list", "--format=%s"}), "On main: second\n");
    // Each line is a 40-digit id and a newline, 41 characters, so 82 in all means two kept
    // references.
    EXPECT_EQ(repo.git({"for-each-ref", "--format=%(objectname)", "refs/morvik/stash"}).size(), 2 * 41u);
}

TEST(DropStashes, RefusalsDropNothing) {
    auto repo = stashed_repo();
    const std::string list = repo.git({"stash", "list"});
    // In the last list 0 and 1 exist and 4 doesn't: one bad index refuses the whole call, also for
    // the valid one given before it.
    for (const auto& [indices, error] : std::vector<std::pair<std::vector<std::uint64_t>, std::string>>{
             {{}, "no stash chosen"}, {{5}, "no stash@{5}"}, {{0, 4, 1}, "no stash@{4}"}}) {
        auto done = drop_stashes(repo.path_text(), indices);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), error);
    }
    EXPECT_EQ(repo.git({"stash", "list"}), list);
    // No kept reference may be left behind either, since that would show a stash as dropped while
    // it is still listed.
    EXPECT_EQ(kept_names(repo), "");
}

}  // namespace
}  // namespace morvik::git
