/*
 * Runs commits_to_push on temporary repositories whose remote-tracking branches are written with
 * update-ref, so no remote is contacted. One test pushes a branch the remote lacks, the other
 * compares a branch with a remote copy that is ahead.
 */
#include "git/commits_to_push.hpp"

#include <gtest/gtest.h>

#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempRepo;

TEST(CommitsToPush, ListsTenOfWhatNoRemoteHasOnAFirstPush) {
    TempRepo repo = TempRepo::with_commits(2);
    repo.git({"update-ref", "refs/remotes/origin/main", "HEAD"});
    repo.git({"switch", "-q", "-c", "topic"});
    for (int i = 0; i < 25; ++i) {
        repo.write("topic.txt", std::to_string(i));
        repo.commit_all("topic " + std::to_string(i));
    }
    auto listed = commits_to_push(repo.path_text(), "topic", "origin", "topic");
    ASSERT_TRUE(listed.has_value()) << listed.error();
    EXPECT_EQ(listed->count, 25u);
    EXPECT_TRUE(listed->first_push);
    EXPECT_EQ(listed->behind, 0u);
    ASSERT_EQ(listed->lines.size(), 10u);
    // The newest commit comes first; git's output ends in a newline that the listed line lacks.
    EXPECT_EQ(listed->lines[0] + "\n", repo.git({"log", "-1", "--format=%h %s", "--abbrev=7"}));
    EXPECT_EQ(listed->head, repo.git({"rev-parse", "topic"}).substr(0, 40));
}

TEST(CommitsToPush, CountsWhatTheRemoteBranchHasAhead) {
    TempRepo repo = TempRepo::with_commits(4);
    repo.git({"update-ref", "refs/remotes/origin/main", "HEAD"});
    // Going back three of four commits leaves one locally while origin/main stays at the fourth: 3
    // behind, 0 to push.
    repo.git({"reset", "-q", "--hard", "HEAD~3"});
    auto listed = commits_to_push(repo.path_text(), "main", "origin", "main");
    ASSERT_TRUE(listed.has_value()) << listed.error();
    EXPECT_EQ(listed->count, 0u);
    EXPECT_TRUE(listed->lines.empty());
    EXPECT_EQ(listed->behind, 3u);
    EXPECT_FALSE(listed->first_push);
    EXPECT_EQ(commits_to_push(repo.path_text(), "nope", "origin", "nope").error(), "no such branch: nope");
}

}  // namespace
}  // namespace morvik::git
