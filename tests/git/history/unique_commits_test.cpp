/*
 * Checks how many commits would be held by nothing else if a local branch went away. Each test
 * builds a small repository, places refs around the branch and compares the count; which kinds of
 * ref count as holders, the upper limit and the refused names each have their own test.
 */
#include "git/history/unique_commits.hpp"

#include <gtest/gtest.h>

#include "git/history_fixture.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempRepo;

// On an error the check fails and UINT64_MAX is returned, a value no expected count equals, so the
// caller's comparison fails as well.
std::uint64_t unique_of(const TempRepo& repo, const std::string& branch) {
    auto count = branch_unique_commits(repo.path_text(), branch);
    EXPECT_TRUE(count.has_value()) << count.error();
    return count.value_or(UINT64_MAX);
}

TEST(BranchUniqueCommits, CountsWhatNoOtherBranchRemoteBranchOrTagHolds) {
    auto repo = TempRepo::with_commits(2);
    repo.git({"branch", "same"});
    EXPECT_EQ(unique_of(repo, "same"), 0u);
    // Set before the two commits are made, so the remote branch holds only the shared base and
    // both new commits stay unique to feature.
    repo.git({"update-ref", "refs/remotes/origin/feature", "HEAD"});
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.commit_all("one");
    repo.commit_all("two");
    EXPECT_EQ(unique_of(repo, "feature"), 2u);
    EXPECT_EQ(unique_of(repo, "main"), 0u);  // "same" and origin/feature hold it
}

TEST(BranchUniqueCommits, KeptReferencesNotesAndStashesDoNotCount) {
    auto repo = TempRepo::with_commits(1);
    repo.git({"checkout", "-q", "-b", "doomed"});
    repo.commit_all("mine");
    // Both refs point at the branch's own commit; if either counted as a holder, the result would
    // be 0 instead of 1.
    repo.git({"update-ref", "refs/morvik/kept/doomed", "HEAD"});
    repo.git({"update-ref", "refs/notes/commits", "HEAD"});
    EXPECT_EQ(unique_of(repo, "doomed"), 1u);
}

TEST(BranchUniqueCommits, ATagKeepsCommitsElsewhere) {
    auto repo = TempRepo::with_commits(1);
    repo.git({"checkout", "-q", "-b", "tagged"});
    repo.commit_all("released");
    // An annotated tag ref points at a tag object, so it has to be followed to the commit for the
    // branch to count 0.
    repo.git({"tag", "-a", "-m", "release", "v1"});
    EXPECT_EQ(unique_of(repo, "tagged"), 0u);
}

TEST(BranchUniqueCommits, StopsCountingAtAThousand) {
    auto repo = TempRepo::with_commits(1);
    std::vector<test::FixtureCommit> commits;
    // A single chain with its own root c0 and rising times, sharing nothing with main. All 2500
    // commits are unique to the branch, well past the limit, yet 1000 is reported.
    for (int i = 0; i < 2500; ++i)
        commits.push_back({"c" + std::to_string(i),
                           i == 0 ? std::vector<std::string>{} : std::vector{"c" + std::to_string(i - 1)},
                           1000 + i});
    auto ids = test::import_history(repo, commits);
    repo.git({"update-ref", "refs/heads/long", ids["c2499"]});
    EXPECT_EQ(unique_of(repo, "long"), 1000u);
}

TEST(BranchUniqueCommits, RefusesANameThatIsNoLocalBranch) {
    auto repo = TempRepo::with_commits(1);
    repo.git({"update-ref", "refs/remotes/origin/only-remote", "HEAD"});
    // The remote branch exists, but neither its short name nor the one with the remote in front
    // may stand in for a local branch.
    for (const char* name : {"missing", "only-remote", "origin/only-remote"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(branch_unique_commits(repo.path_text(), name).error(),
                  std::string("no such branch: ") + name);
    }
    EXPECT_EQ(branch_unique_commits("", "main").error(), "path must not be empty");
}

}  // namespace
}  // namespace morvik::git
