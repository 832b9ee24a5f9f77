// Branch operations replayed with git, their refusals, and deleting from the clean-up plan.
#include "git/changes/branches.hpp"

#include <gtest/gtest.h>

#include "git/change_fixtures.hpp"
#include "git/changes/branch_upstream.hpp"
#include "git/changes/remove_branches.hpp"
#include "git/references/ref_names.hpp"
#include "support/replay.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::first_line;
using test::kept_names;
using test::ReplayCopy;
using test::repo_state;
using test::run_git;
using test::TempRepo;

// main with two commits; "topic" at the first tracking origin/topic; "merged" at the first.
TempRepo branched_repo() {
    auto repo = TempRepo::with_commits(2);
    repo.git({"tag", "v1", "HEAD~1"});
    // The address leads nowhere and is never contacted: the remote branches are written by hand
    // with update-ref, which has to happen before a branch can be set to track one.
    repo.git({"remote", "add", "origin", "/nowhere/origin.git"});
    repo.git({"update-ref", "refs/remotes/origin/topic", "HEAD~1"});
    repo.git({"update-ref", "refs/remotes/origin/main", "HEAD"});
    repo.git({"branch", "--track", "topic", "origin/topic"});
    // Its commit is also main's first, so deleting this branch loses no work.
    repo.git({"branch", "merged", "HEAD~1"});
    return repo;
}

TEST(CheckRefName, TrimsAndRefusesWhatGitWouldNotTake) {
    // The answer is the trimmed name when ok is true and the error text otherwise. Three spaces
    // are trimmed before the check, so they get the message for an empty name and not the one for
    // an invalid name.
    const struct {
        RefKind kind;
        std::string name, answer;
        bool ok;
    } cases[] = {
        {RefKind::Branch, "  feature/x ", "feature/x", true},
        {RefKind::Branch, "   ", "a branch name must not be empty", false},
        {RefKind::Branch, "-x", "not a valid branch name: -x", false},
        {RefKind::Branch, "@", "not a valid branch name: @", false},
        {RefKind::Branch, "a..b", "not a valid branch name: a..b", false},
        {RefKind::Branch, "a b", "not a valid branch name: a b", false},
        {RefKind::Tag, "", "a tag name must not be empty", false},
        {RefKind::Tag, "v1~", "not a valid tag name: v1~", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto checked = check_ref_name(c.kind, c.name);
        EXPECT_EQ(checked.has_value(), c.ok);
        EXPECT_EQ(checked ? *checked : checked.error(), c.answer);
    }
}

TEST(MakeBranch, CreatesAtAnyRevisionWithoutMovingHead) {
    auto repo = branched_repo();
    const std::string before = repo.git({"rev-parse", "HEAD"});
    // Spaces around the name and around the revision are both dropped, and the name returned is
    // the trimmed one that was created.
    EXPECT_EQ(make_branch(repo.path_text(), " feature/x ", " HEAD~1 ").value(), "feature/x");
    EXPECT_EQ(make_branch(repo.path_text(), "at-tag", "v1").value(), "at-tag");
    // rev-parse prints one id a line, so one comparison covers both branches; v1 was set on
    // main~1, which is why the two are expected at the same commit.
    EXPECT_EQ(repo.git({"rev-parse", "feature/x", "at-tag"}), repo.git({"rev-parse", "main~1", "main~1"}));
    EXPECT_EQ(repo.git({"rev-parse", "HEAD"}), before);
    // The id shows that main itself did not move, the symbolic reference that HEAD is still on
    // main.
    EXPECT_EQ(repo.git({"symbolic-ref", "HEAD"}), "refs/heads/main\n");
    EXPECT_EQ(make_branch(repo.path_text(), "topic", "HEAD").error(), "a branch named topic already exists");
    EXPECT_EQ(make_branch(repo.path_text(), "new", "nope~3").error(), "no such commit");
    EXPECT_EQ(make_branch(repo.path_text(), "a..b", "HEAD").error(), "not a valid branch name: a..b");
}

TEST(BranchOperations, ChangeTheRepositoryAsTheirCommandLinesDo) {
    // One operation, the message it must answer with and the single git command it must report as
    // its equivalent.
    struct Case {
        std::string name;
        std::function<Result<equiv::Outcome>(const std::string&)> run;
        std::string message;
        std::string command;
    };
    const Case cases[] = {
        {"delete", [](const std::string& p) { return remove_branch(p, "merged"); },
         "Deleted branch merged (it was at {merged}).", "git branch -D merged"},
        {"rename a tracking branch",
         [](const std::string& p) { return rename_local_branch(p, "topic", " renamed "); },
         "Renamed topic to renamed. It still tracks origin/topic, whose name on the server is unchanged.",
         "git branch -m topic renamed"},
        {"rename the checked-out branch",
         [](const std::string& p) { return rename_local_branch(p, "main", "trunk"); },
         "Renamed main to trunk.", "git branch -m main trunk"},
        {"track", [](const std::string& p) { return set_upstream(p, "merged", "origin/main"); },
         "merged now tracks origin/main.", "git branch --set-upstream-to=origin/main merged"},
        {"untrack", [](const std::string& p) { return unset_upstream(p, "topic"); },
         "topic no longer tracks origin/topic.", "git branch --unset-upstream topic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh repository, since the operations delete or rename
        // branches that others use.
        auto repo = branched_repo();
        std::string message = c.message;
        // The short id is not known beforehand, so the message carries the eight characters
        // {merged} in its place. It has to be looked up before the operation runs, because
        // afterwards the branch is gone.
        if (auto at = message.find("{merged}"); at != std::string::npos)
            message.replace(at, 8, first_line(repo.git({"rev-parse", "--short=7", "merged"})));
        // Copied before the operation, so that the reported commands start from the same state as
        // the operation did.
        ReplayCopy copy(repo.path());
        auto done = c.run(repo.path_text());
        ASSERT_TRUE(done.has_value()) << done.error();
        EXPECT_EQ(done->message, message);
        EXPECT_EQ(done->commands, std::vector<std::string>{c.command});
        // The reported command, run in the copy, must leave it in the state the operation left the
        // repository in; this proves the command line shown is a true equivalent.
        EXPECT_EQ(copy.replay(done->commands), repo_state(repo.path()));
        // Tracking is kept in the branch sections of the configuration, so the local settings are
        // compared as well, in the order git lists them.
        EXPECT_EQ(run_git(copy.path(), {"config", "--local", "--list"}),
                  repo.git({"config", "--local", "--list"}));
    }
}

TEST(BranchOperations, RefusalsAndAnswersWithoutCommands) {
    // Holds the second worktree outside the repository; declared first, it outlives the
    // repository.
    test::TempDir other;
    auto repo = branched_repo();
    const std::string worktree = (other.path() / "wt").string();
    // With merged checked out there, deleting and renaming it must both be refused, and the
    // message has to name that folder.
    repo.git({"worktree", "add", "-q", worktree, "merged"});
    const std::string path = repo.path_text();
    // Taken after the worktree was added, so it covers the whole setup; the comparison further
    // down shows that none of the refusals left a trace.
    const std::string before = repo_state(repo.path());
    EXPECT_EQ(remove_branch(path, "nope").error(), "no such branch: nope");
    EXPECT_EQ(remove_branch(path, "main").error(),
              "main is checked out here: switch to another branch first");
    EXPECT_EQ(remove_branch(path, "merged").error(), "merged is checked out in another worktree, " +
                                                         worktree +
                                                         ": remove that worktree, or switch it, first");
    EXPECT_EQ(rename_local_branch(path, "merged", "x").error(),
              "merged is checked out in another worktree, " + worktree + ": rename it there");
    EXPECT_EQ(rename_local_branch(path, "topic", "main").error(), "a branch named main already exists");
    EXPECT_EQ(rename_local_branch(path, "topic", "-x").error(), "not a valid branch name: -x");
    // Once trimmed, the new name is the old one. That is a successful answer and not the refusal
    // for a name already taken.
    EXPECT_EQ(rename_local_branch(path, "topic", " topic ")->message, "topic already has that name.");
    EXPECT_EQ(set_upstream(path, "topic", "origin/nope").error(), "no such remote branch: origin/nope");
    EXPECT_EQ(set_upstream(path, "nope", "origin/main").error(), "no such branch: nope");
    auto nothing = unset_upstream(path, "main");
    EXPECT_EQ(nothing->message, "main tracks nothing.");
    // Nothing had to be done, so the call succeeds with a message and an empty command list.
    EXPECT_TRUE(nothing->commands.empty());
    EXPECT_EQ(repo_state(repo.path()), before);
    // The configuration still names origin/topic but the reference is gone. Untracking must work
    // all the same, with a message that does not name the upstream.
    repo.git({"update-ref", "-d", "refs/remotes/origin/topic"});
    EXPECT_EQ(unset_upstream(path, "topic")->message, "topic no longer tracks anything.");
}

TEST(RemoveBranches, ChecksEveryBranchFirstThenKeepsEachTip) {
    auto repo = branched_repo();
    repo.git({"branch", "gone", "HEAD~1"});
    repo.git({"switch", "-q", "-c", "own"});
    repo.write("own.txt", "own\n");
    repo.commit_all("own work");
    repo.git({"switch", "-q", "main"});
    const std::string path = repo.path_text();
    // An empty list is a success with its own message, not an error.
    EXPECT_EQ(remove_branches(path, {})->message, "No branches to delete.");
    // merged could be deleted and comes first, but main stops the whole call. The branches are all
    // checked before any is deleted, so the listing below still finds merged; its two leading
    // spaces mean it is not the current branch.
    auto refused = remove_branches(path, {"merged", "main"});
    ASSERT_FALSE(refused.has_value());
    // Only the start and the end are fixed here; the reason between them is left open.
    EXPECT_TRUE(refused.error().starts_with("main isn't cleaned up: ")) << refused.error();
    EXPECT_TRUE(refused.error().ends_with(". Nothing was deleted.")) << refused.error();
    EXPECT_EQ(remove_branches(path, {"merged", "nope"}).error(),
              "no such branch: nope. Nothing was deleted.");
    EXPECT_EQ(repo.git({"branch", "--list", "merged"}), "  merged\n");
    // Taken after the refused calls and right before the one that deletes, so the replay begins
    // where that call did.
    ReplayCopy copy(repo.path());
    auto done = remove_branches(path, {"merged", "gone"});
    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_EQ(done->message,
              "Deleted 2 branches: merged, gone. Each is kept 30 days as refs/morvik/backup/<branch>/…");
    // Two commands for each of the two branches; the size is asserted before the list is indexed.
    ASSERT_EQ(done->commands.size(), 4u);
    // The backup reference comes before the deletion, so the tip is never without a reference.
    // Just the beginning is compared, as the rest of the name is not fixed by the test.
    EXPECT_TRUE(done->commands[0].starts_with("git update-ref refs/morvik/backup/merged/"));
    EXPECT_EQ(done->commands[1], "git branch -D merged");
    EXPECT_EQ(copy.replay(done->commands), repo_state(repo.path()));
    // The replay must create the backups under the very same names, so the commands have to spell
    // out the full reference that the operation used.
    EXPECT_EQ(run_git(copy.path(), {"for-each-ref", "--format=%(refname)", "refs/morvik"}), kept_names(repo));
}

}  // namespace
}  // namespace morvik::git
