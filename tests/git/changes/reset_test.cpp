// Soft, mixed and hard resets with changes, replayed with git; their refusals.
#include "git/changes/reset.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "git/change_fixtures.hpp"
#include "support/replay.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::first_line;
using test::ReplayCopy;
using test::repo_state;
using test::TempRepo;

// Three commits, a staged change, an unstaged change and an untracked file.
TempRepo changed_repo() {
    auto repo = TempRepo::with_commits(3);
    repo.write("file1.txt", "staged\n");
    repo.git({"add", "file1.txt"});
    repo.write("file2.txt", "unstaged\n");
    repo.write("notes.txt", "untracked\n");
    return repo;
}

// The reset runs on the repository and the commands it reports run on a copy, so the test covers
// both the result and the command lines shown to the user.
TEST(ResetBranch, EveryModeReplaysWithGit) {
    struct Case {
        std::string mode;
        std::string revision;
        std::function<void(const TempRepo&)> before;
        // What the message says was reset: the branch, or HEAD when it is detached.
        std::string place;
    };
    // Resetting to HEAD moves no branch but still has an effect: "mixed" unstages file1.txt, and
    // "hard" drops the changes to both tracked files. notes.txt is untracked and outlives each of
    // them.
    const Case cases[] = {
        {"soft", "HEAD~2", nullptr, "main"},
        {"mixed", "HEAD~1", nullptr, "main"},
        {"hard", "HEAD~1", nullptr, "main"},
        {"hard", "HEAD", nullptr, "main"},
        {"mixed", "HEAD", nullptr, "main"},
        {"hard", "HEAD~2",
         [](const TempRepo& r) {
             // Detaching at the current commit carries the staged and unstaged changes along, so
             // the reset still meets them.
             r.git({"switch", "-q", "--detach"});
         },
         "HEAD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode + " to " + c.revision + " on " + c.place);
        auto repo = changed_repo();
        if (c.before) c.before(repo);
        // Resolved before the reset, since HEAD~1 names another commit once HEAD has moved.
        const std::string target = first_line(repo.git({"rev-parse", c.revision}));
        // The copy must be taken after the setup and before the reset, so that git starts from the
        // same state.
        ReplayCopy copy(repo.path());
        // Six digits of the id are enough here; the message then shows seven and the command
        // twelve, both cut from the full id.
        auto done = reset_branch(repo.path_text(), target.substr(0, 6), c.mode);
        ASSERT_TRUE(done.has_value()) << done.error();
        EXPECT_EQ(done->message, "Reset " + c.place + " to " + target.substr(0, 7) + " (" + c.mode + ").");
        EXPECT_EQ(done->commands,
                  std::vector<std::string>{"git reset --" + c.mode + " " + target.substr(0, 12)});
        EXPECT_EQ(first_line(repo.git({"rev-parse", "HEAD"})), target);
        EXPECT_EQ(copy.replay(done->commands), repo_state(repo.path()));
    }
}

// git measures a hard reset against the index: a file the index no longer holds is untracked,
// and stays unless the target holds its path.
TEST(ResetBranch, AHardResetLeavesWhatTheIndexDoesNotHold) {
    struct Case {
        std::string name;
        std::function<void(const TempRepo&)> before;
        std::string revision;
    };
    // The file stays on disk with bytes HEAD doesn't have, so keeping it and overwriting it give
    // different states.
    auto untrack_file3 = [](const TempRepo& r) {
        r.git({"rm", "-q", "--cached", "file3.txt"});
        r.write("file3.txt", "written again\n");
    };
    const Case cases[] = {
        {"removed from the index, to a commit without it", untrack_file3, "HEAD~1"},
        {"removed from the index, to a commit holding it", untrack_file3, "HEAD"},
        {"removed from the index and unchanged, two back",
         [](const TempRepo& r) {
             // The file on disk still equals HEAD's, yet it stays, because the index no longer
             // holds it. file2.txt, which the index does hold and the target doesn't, is removed.
             r.git({"rm", "-q", "--cached", "file3.txt"});
         },
         "HEAD~2"},
        {"a staged new file",
         [](const TempRepo& r) {
             r.write("new.txt", "new\n");
             // In the index but not in the target, so the reset deletes the file from disk as
             // well.
             r.git({"add", "new.txt"});
         },
         "HEAD~1"},
        {"a staged deletion",
         [](const TempRepo& r) {
             // Gone from both index and disk; HEAD~1 holds file2.txt, so the reset writes it back.
             r.git({"rm", "-q", "file2.txt"});
         },
         "HEAD~1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = TempRepo::with_commits(3);
        c.before(repo);
        const std::string target = first_line(repo.git({"rev-parse", c.revision}));
        ReplayCopy copy(repo.path());
        auto done = reset_branch(repo.path_text(), target, "hard");
        ASSERT_TRUE(done.has_value()) << done.error();
        EXPECT_EQ(copy.replay(done->commands), repo_state(repo.path()));
    }
}

TEST(ResetBranch, RefusalsChangeNothing) {
    struct Case {
        std::string name;
        std::function<void(const TempRepo&)> before;
        std::string id;  // empty: HEAD~1's full id
        std::string mode;
        std::string error;
    };
    // A mode must match exactly, including case and blanks. The merge case also passes a bad mode,
    // which shows that the operation in progress is reported first. "abc" is hexadecimal but too
    // short, while "zzzzzz" is long enough but not hexadecimal.
    const Case cases[] = {
        {"a mode in capitals", nullptr, "", "Hard", "not a reset mode: Hard"},
        {"a mode with a blank", nullptr, "", "soft ", "not a reset mode: soft "},
        {"the state before the mode", [](const TempRepo& r) { test::start_conflicted_merge(r); }, "", "bad",
         "another operation (merge, rebase, …) is in progress"},
        {"an id too short", nullptr, "abc", "hard", "no such commit"},
        {"an id not hexadecimal", nullptr, "zzzzzz", "soft", "no such commit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = changed_repo();
        if (c.before) c.before(repo);
        const std::string id = c.id.empty() ? first_line(repo.git({"rev-parse", "HEAD~1"})) : c.id;
        // Taken after the setup, so a conflicted merge is part of the state that must stay as it
        // was.
        const std::string before = repo_state(repo.path());
        auto done = reset_branch(repo.path_text(), id, c.mode);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), c.error);
        EXPECT_EQ(repo_state(repo.path()), before);
    }
}

// A soft reset only moves the branch, so it works without a work tree, while a mixed one is
// refused. Pushing main first gives the bare repository a commit to step back from.
TEST(ResetBranch, ABareRepositoryTakesOnlyASoftReset) {
    auto work = TempRepo::with_commits(2);
    auto bare = TempRepo::bare();
    work.git({"push", "-q", bare.path_text(), "main"});
    const std::string first = first_line(work.git({"rev-parse", "HEAD~1"}));
    auto mixed = reset_branch(bare.path_text(), first, "mixed");
    ASSERT_FALSE(mixed.has_value());
    EXPECT_EQ(mixed.error(), "a bare repository has no working tree");
    auto soft = reset_branch(bare.path_text(), first, "soft");
    ASSERT_TRUE(soft.has_value()) << soft.error();
    EXPECT_EQ(first_line(bare.git({"rev-parse", "main"})), first);
}

}  // namespace
}  // namespace morvik::git
