// read_head and the shared checks on repositories made by git.
#include <gtest/gtest.h>

#include "git/base/oid_text.hpp"
#include "git/base/read_head.hpp"
#include "git/change_fixtures.hpp"
#include "git/file_safety/repo_checks.hpp"
#include "git/opening/open_repo.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempRepo;

Repository opened(const TempRepo& repo) {
    auto opened = open_repo_at(repo.path_text());
    EXPECT_TRUE(opened.has_value()) << opened.error();
    return std::move(*opened);
}

std::string head_id(const TempRepo& repo) {
    return repo.git({"rev-parse", "HEAD"}).substr(0, 40);
}

TEST(ReadHead, AnswersTheBranchShortNameOrNoneWhenDetached) {
    auto fresh = TempRepo::empty();
    EXPECT_EQ(read_head(opened(fresh).get()).error(), "this repository has no commits yet");

    auto repo = TempRepo::with_commits(2);
    repo.git({"switch", "-q", "-c", "feature/login"});
    auto on_branch = read_head(opened(repo).get());
    ASSERT_TRUE(on_branch.has_value());
    EXPECT_EQ(on_branch->branch, "feature/login");
    EXPECT_EQ(oid_text(*git_commit_id(on_branch->commit.get())), head_id(repo));

    repo.git({"checkout", "-q", "--detach", "HEAD~1"});
    auto detached = read_head(opened(repo).get());
    ASSERT_TRUE(detached.has_value());
    EXPECT_EQ(detached->branch, std::nullopt);
    EXPECT_EQ(oid_text(*git_commit_id(detached->commit.get())), head_id(repo));
}

TEST(RepoChecks, RefuseABareRepositoryAndAnOperationUnderWay) {
    auto bare = TempRepo::bare();
    EXPECT_EQ(require_work_tree(opened(bare).get()).error(), "a bare repository has no working tree");

    auto repo = TempRepo::with_commits(1);
    EXPECT_TRUE(require_clean_state(opened(repo).get()).has_value());
    test::start_conflicted_merge(repo);
    EXPECT_EQ(require_clean_state(opened(repo).get()).error(),
              "another operation (merge, rebase, …) is in progress");
}

TEST(ChangedPaths, ListUntrackedFilesOnlyWhenAskedAndNeverIgnoredOnes) {
    auto repo = TempRepo::with_commits(1);
    repo.write(".git/info/exclude", "*.log\n");
    repo.write("new/inner.txt", "new\n");
    repo.write("debug.log", "ignored\n");
    auto handle = opened(repo);
    EXPECT_EQ(changed_paths(handle.get(), Untracked::Excluded).value(), std::vector<std::string>{});
    EXPECT_EQ(changed_paths(handle.get(), Untracked::Included).value(),
              std::vector<std::string>{"new/inner.txt"});
    repo.write("file1.txt", "changed\n");
    EXPECT_EQ(changed_paths(handle.get(), Untracked::Excluded).value(),
              std::vector<std::string>{"file1.txt"});
}

}  // namespace
}  // namespace morvik::git
