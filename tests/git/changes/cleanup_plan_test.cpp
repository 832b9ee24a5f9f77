/*
 * Builds real repositories with branches in different relations to the main branch, then checks
 * which of them the plan offers for deletion, which it keeps and the reason it gives for each.
 * Empty commits are streamed in through git fast-import, which makes a branch of over a thousand
 * commits cheap to set up. The first test puts the reasons side by side in one repository with a
 * remote, so it also fixes their order and which reason wins when several fit. The second leaves
 * the remote out, so the base has to be found among the local branches.
 */
#include "git/changes/cleanup_plan.hpp"

#include <gtest/gtest.h>

#include "support/run_program.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempRepo;

// n commits on top of `from` under refs/heads/{branch}, written by one git fast-import.
void add_commits(const TempRepo& repo, const std::string& branch, const std::string& from, int n) {
    std::string stream;
    for (int i = 0; i < n; ++i) {
        std::string message = branch + " " + std::to_string(i);
        // The data header must give the exact length of the message: "one 0" is five bytes, so the
        // line reads "data 5". No file lines follow, so each commit keeps its parent's tree and
        // differs only in message and ancestry.
        stream += "commit refs/heads/" + branch + "\ncommitter T <t@example.com> 1700000000 +0000\ndata " +
                  std::to_string(message.size()) + "\n" + message + "\n";
        // Only the first commit names its parent. Later ones on the same branch in one stream
        // continue from the commit before, so n commits form a chain on top of `from`.
        if (i == 0) stream += "from " + from + "\n";
    }
    test::RunOptions options;
    options.cwd = repo.path();
    options.input = stream;
    auto run = test::run_program({"git", "fast-import", "--quiet"}, options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
}

std::string rev(const TempRepo& repo, const std::string& revision) {
    return repo.git({"rev-parse", revision}).substr(0, 40);
}

TEST(CleanupPlan, GivesEveryReasonOnOneRepository) {
    auto remote = TempRepo::bare();
    auto repo = TempRepo::with_commits(2);
    std::string base = rev(repo, "HEAD");
    std::string older = rev(repo, "HEAD~1");
    repo.git({"remote", "add", "origin", remote.path_text()});
    repo.git({"push", "-q", "origin", "main"});
    repo.git({"remote", "set-head", "origin", "main"});
    repo.git({"branch", "merged", older});
    repo.git({"branch", "here", base});
    auto linked = repo.path().parent_path() / "linked";
    // elsewhere and here both point at main's commit, so they would count as merged if being
    // checked out did not come first.
    repo.git({"worktree", "add", "-q", "-b", "elsewhere", linked.string(), base});
    add_commits(repo, "one", base, 1);
    add_commits(repo, "two", base, 2);
    // One commit past the limit of the count: 1001 commits are reported as 1000 and worded as
    // "999+".
    add_commits(repo, "huge", base, 1001);
    add_commits(repo, "shared1", base, 1);
    // shared2 starts at shared1's commit. The plan still counts that commit for both, giving 1 and
    // 2, so being on another unmerged branch does not bring a branch's count to zero.
    add_commits(repo, "shared2", "refs/heads/shared1", 1);
    add_commits(repo, "pushed", base, 1);
    repo.git({"push", "-q", "-u", "origin", "pushed"});
    add_commits(repo, "gone", base, 1);
    repo.git({"push", "-q", "-u", "origin", "gone"});
    // The tag keeps the commit reachable once the remote branch is deleted. That is why the count
    // for gone is 0 although its upstream no longer exists.
    repo.git({"tag", "gone-tag", "gone"});
    repo.git({"push", "-q", "origin", "--delete", "gone"});  // the remote-tracking branch goes too
    add_commits(repo, "tagged", base, 1);
    repo.git({"tag", "v1", "tagged"});
    repo.git({"checkout", "-q", "here"});

    auto plan = cleanup_plan(repo.path_text());
    ASSERT_TRUE(plan.has_value()) << plan.error();
    // Branches with nothing to lose come first, then those with commits of their own. Each group
    // is sorted by name and not by count, so huge with 1000 stands before one with 1.
    EXPECT_EQ(plan->candidates, (std::vector<CleanupCandidate>{
                                    {"gone", 0, "gone on the server; its commits are elsewhere"},
                                    {"merged", 0, "merged into main"},
                                    {"pushed", 0, "all on origin/pushed"},
                                    {"tagged", 0, "its commits are on other branches or tags"},
                                    {"huge", 1000, "999+ commits only on this branch"},
                                    {"one", 1, "1 commit only on this branch"},
                                    {"shared1", 1, "1 commit only on this branch"},
                                    {"shared2", 2, "2 commits only on this branch"},
                                    {"two", 2, "2 commits only on this branch"},
                                }));
    EXPECT_EQ(plan->kept, (std::vector<CleanupKept>{{"elsewhere", "checked out in " + linked.string()},
                                                    {"here", "checked out here"},
                                                    {"main", "the main branch"}}));
}

TEST(CleanupPlan, WithoutRemotesMainOrMasterIsTheBase) {
    auto repo = TempRepo::with_commits(2);
    repo.git({"branch", "-m", "main", "master"});
    repo.git({"branch", "old", "HEAD~1"});
    repo.git({"checkout", "-q", "--detach", "HEAD"});  // no branch is checked out here
    auto plan = cleanup_plan(repo.path_text());
    ASSERT_TRUE(plan.has_value()) << plan.error();
    EXPECT_EQ(plan->candidates, (std::vector<CleanupCandidate>{{"old", 0, "merged into master"}}));
    EXPECT_EQ(plan->kept, (std::vector<CleanupKept>{{"master", "the main branch"}}));
    EXPECT_EQ(cleanup_plan("").error(), "path must not be empty");
}

}  // namespace
}  // namespace morvik::git
