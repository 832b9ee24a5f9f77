// Checkout of branches, remote-tracking branches and commits, replayed with git; its refusals.
#include "git/changes/checkout.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "git/change_fixtures.hpp"
#include "support/replay.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::first_line;
using test::ReplayCopy;
using test::repo_state;
using test::TempRepo;

// main with three commits, a branch "topic" at the first, the tag v1 at the second, and an
// origin whose remote-tracking branches are origin/topic, origin/new and origin/team/new.
TempRepo branched_repo() {
    auto repo = TempRepo::with_commits(3);
    repo.git({"branch", "topic", "HEAD~2"});
    repo.git({"tag", "v1", "HEAD~1"});
    // The tests in this file neither fetch nor push, so the address is not contacted. Adding the
    // remote still matters, because it writes the fetch refspec through which git maps a branch's
    // upstream to refs/remotes/origin.
    repo.git({"remote", "add", "origin", "/nowhere/origin.git"});
    // This puts origin/topic one commit ahead of the local topic, so a checkout that reuses the
    // local branch can be told from one that moves it to the remote's commit.
    repo.git({"update-ref", "refs/remotes/origin/topic", "HEAD~1"});
    repo.git({"update-ref", "refs/remotes/origin/new", "HEAD~1"});
    repo.git({"update-ref", "refs/remotes/origin/team/new", "HEAD~2"});
    return repo;
}

// Each case gets a fresh repository, so no case sees the HEAD another one left. The expected
// commit is resolved first, then the copy is taken, then the checkout runs. The commands it
// reports are replayed on the copy, and both repositories must end in the same state.
TEST(CheckoutTarget, MovesHeadAsItsCommandLinesDo) {
    struct Case {
        std::string name;
        CheckoutTarget target;
        std::function<void(const TempRepo&)> before;
        std::optional<std::string> branch;
        std::string head;  // revision of the commit checked out, read before
        bool created;
        std::string command;
    };
    const Case cases[] = {
        {"a local branch", BranchTarget{"topic"}, nullptr, "topic", "topic", false, "git switch topic"},
        {"a commit by tag", CommitTarget{" v1 "}, nullptr, std::nullopt, "v1", false,
         "git switch --detach v1"},
        {"a parent expression while detached", CommitTarget{"HEAD~2"},
         [](const TempRepo& r) {
             // HEAD is detached at main's tip here, so HEAD~2 in the target leads to the first of
             // the three commits.
             r.git({"switch", "-q", "--detach", "HEAD"});
         },
         std::nullopt, "HEAD~2", false, "git switch --detach HEAD~2"},
        {"HEAD's own commit from a branch detaches", CommitTarget{"main"}, nullptr, std::nullopt, "main",
         false, "git switch --detach main"},
        {"a remote-only branch is made tracking it", RemoteTarget{"origin/new"}, nullptr, "new", "origin/new",
         true, "git switch -c new --track origin/new"},
        {"a remote branch in a folder keeps its folder", RemoteTarget{"origin/team/new"}, nullptr, "team/new",
         "origin/team/new", true, "git switch -c team/new --track origin/team/new"},
        {"a remote branch with a local one reuses it where it is", RemoteTarget{"origin/topic"}, nullptr,
         "topic", "topic", false, "git switch topic"},
        {"an untracked file the target does not have stays", BranchTarget{"topic"},
         [](const TempRepo& r) { r.write("notes.txt", "mine\n"); }, "topic", "topic", false,
         "git switch topic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = branched_repo();
        if (c.before) c.before(repo);
        // This is resolved before the checkout because a revision such as HEAD~2 is relative: once
        // HEAD stands on the first commit, it has no grandparent left to name. The ^{commit}
        // suffix makes the result a commit id even where the revision names a tag object.
        const std::string head = first_line(repo.git({"rev-parse", c.head + "^{commit}"}));
        // The copy is taken after the case's setup and before the checkout, so the replay starts
        // from the state the checkout started from, untracked notes.txt included.
        ReplayCopy copy(repo.path());
        auto done = checkout_target(repo.path_text(), c.target);
        ASSERT_TRUE(done.has_value()) << done.error();
        EXPECT_EQ(done->branch, c.branch);
        EXPECT_EQ(done->head, head);
        EXPECT_EQ(done->created, c.created);
        // This holds for the commit target "main" too: HEAD already stands on that commit, but
        // going from a branch to a detached HEAD still counts as a change.
        EXPECT_FALSE(done->unchanged);
        EXPECT_EQ(done->commands, std::vector<std::string>{c.command});
        EXPECT_EQ(copy.replay(done->commands), repo_state(repo.path()));
    }
}

TEST(CheckoutTarget, CreatedBranchTracksTheRemoteBranchAndAnExistingOneKeepsItsOwnCommit) {
    auto repo = branched_repo();
    ASSERT_TRUE(checkout_target(repo.path_text(), RemoteTarget{"origin/new"}).has_value());
    // The upstream resolves only if the checkout wrote the tracking configuration of the new
    // branch, not just its reference.
    EXPECT_EQ(repo.git({"rev-parse", "--abbrev-ref", "new@{upstream}"}), "origin/new\n");
    auto reused = checkout_target(repo.path_text(), RemoteTarget{"origin/topic"});
    ASSERT_TRUE(reused.has_value());
    // main~2 is the first commit, while origin/topic is at main~1, so the existing branch was
    // neither moved nor fast-forwarded.
    EXPECT_EQ(reused->head, first_line(repo.git({"rev-parse", "main~2"})));  // behind origin/topic
    // Reusing topic must not give it an upstream either. Without one git cannot resolve the
    // expression, and the helper reports the failed command by throwing.
    EXPECT_THROW(repo.git({"rev-parse", "topic@{upstream}"}), std::exception);
}

// A target counts as reached only when both the commit and the kind of HEAD match: the branch
// itself when on a branch, or the same commit when already detached. The commands are then empty,
// as there is nothing to replay.
TEST(CheckoutTarget, NothingToDoAnswersUnchanged) {
    auto repo = branched_repo();
    const std::string main = first_line(repo.git({"rev-parse", "main"}));
    auto same = checkout_target(repo.path_text(), BranchTarget{"main"});
    ASSERT_TRUE(same.has_value());
    EXPECT_TRUE(same->unchanged);
    EXPECT_EQ(same->branch, "main");
    EXPECT_EQ(same->head, main);
    EXPECT_TRUE(same->commands.empty());
    repo.git({"switch", "-q", "--detach", "HEAD"});
    // Eight digits of the id are enough, so the target is resolved to a commit before it is
    // compared with HEAD, not matched as text.
    auto detached = checkout_target(repo.path_text(), CommitTarget{main.substr(0, 8)});
    ASSERT_TRUE(detached.has_value());
    EXPECT_TRUE(detached->unchanged);
    EXPECT_EQ(detached->branch, std::nullopt);
}

// Every refusal in the table must leave the repository as its setup left it. The state is read
// after the setup and again after the failed checkout, which also catches a checkout that changed
// some files before it found the obstacle.
TEST(CheckoutTarget, RefusalsChangeNothing) {
    test::TempDir other_tree;
    struct Case {
        std::string name;
        CheckoutTarget target;
        std::function<void(const TempRepo&)> before;
        std::string error;
    };
    // The linked worktree lies outside the repository under test, in a folder that outlives the
    // whole loop. The path appears in the expected message too, so it is fixed before the table is
    // built.
    const std::string worktree = (other_tree.path() / "wt").string();
    const Case cases[] = {
        {"a missing branch", BranchTarget{"nope"}, nullptr, "no such branch: nope"},
        {"a missing remote branch", RemoteTarget{"origin/nope"}, nullptr, "no such branch: origin/nope"},
        {"a remote branch without a remote part", RemoteTarget{"lonely"},
         [](const TempRepo& r) {
             // The reference sits directly under refs/remotes, so it exists but has no slash that
             // would split a remote's name from a branch name.
             r.git({"update-ref", "refs/remotes/lonely", "HEAD"});
         },
         "not a remote branch: lonely"},
        {"an unknown revision", CommitTarget{"no-such-thing"}, nullptr, "no such commit"},
        {"changed files the target would change, sorted", BranchTarget{"topic"},
         [](const TempRepo& r) {
             // topic is at the first commit and has neither file, so the checkout would delete
             // both. One change is staged and the other is not, and file3.txt is written first,
             // yet the message lists file2.txt first.
             r.write("file3.txt", "mine\n");
             r.write("file2.txt", "mine too\n");
             r.git({"add", "file2.txt"});
         },
         "your local changes would be overwritten by the checkout: file2.txt, file3.txt — commit them first"},
        {"a changed file in the way of a checkout that rewrites clean files too", BranchTarget{"rewrites"},
         [](const TempRepo& r) {
             // The branch changes three files and only file2.txt is edited on main. file1.txt and
             // file3.txt could be rewritten without loss, but the checkout must leave them alone
             // as well once file2.txt blocks it.
             r.git({"switch", "-q", "-c", "rewrites"});
             for (const char* name : {"file1.txt", "file2.txt", "file3.txt"}) r.write(name, "rewritten\n");
             r.commit_all("rewrite");
             r.git({"switch", "-q", "main"});
             r.write("file2.txt", "mine\n");
         },
         "your local changes would be overwritten by the checkout: file2.txt — commit them first"},
        {"an untracked file in the way", CommitTarget{"main"},
         [](const TempRepo& r) {
             // file3.txt is not part of topic, so the file written next is untracked there, while
             // main would put its own file3.txt in the same place.
             r.git({"switch", "-q", "topic"});
             r.write("file3.txt", "untracked\n");
         },
         "your local changes would be overwritten by the checkout: file3.txt — commit them first"},
        {"a branch checked out in another worktree", BranchTarget{"topic"},
         [&](const TempRepo& r) {
             r.git({"worktree", "add", "-q", worktree, "topic"});
         },
         "topic is checked out in another worktree, " + worktree + ": open that one instead"},
        {"a merge in progress", BranchTarget{"topic"},
         [](const TempRepo& r) { test::start_conflicted_merge(r); },
         "another operation (merge, rebase, …) is in progress"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = branched_repo();
        if (c.before) c.before(repo);
        const std::string before = repo_state(repo.path());
        auto done = checkout_target(repo.path_text(), c.target);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), c.error);
        EXPECT_EQ(repo_state(repo.path()), before);
    }
    // The missing work tree is what gets reported, although this new repository has no branch main
    // either.
    EXPECT_EQ(checkout_target(TempRepo::bare().path_text(), BranchTarget{"main"}).error(),
              "a bare repository has no working tree");
}

}  // namespace
}  // namespace morvik::git
