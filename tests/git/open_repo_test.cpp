/*
 * Checks which folders open_repo_at accepts: a work folder and its .git folder open, while an
 * empty path and a folder deeper inside the work folder are refused with an error text.
 */
#include "git/open_repo.hpp"

#include <gtest/gtest.h>

#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

TEST(OpenRepoAt, OpensARepositoryByItsFolderOnly) {
    EXPECT_EQ(open_repo_at("").error(), "path must not be empty");

    auto repo = test::TempRepo::with_commits(1);
    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened.has_value()) << opened.error();
    EXPECT_FALSE(git_repository_is_bare(opened->get()));
    EXPECT_TRUE(open_repo_at((repo.path() / ".git").string()).has_value());

    // A plain subfolder must be refused, so the open may not search upwards for the repository
    // around it.
    auto inside = repo.path() / "sub";
    std::filesystem::create_directories(inside);
    auto refused = open_repo_at(inside.string());
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(
        refused.error().starts_with("could not open " + inside.string() + ": could not find repository"))
        << refused.error();
    EXPECT_NE(refused.error().find("; class=Repository (6); code=NotFound (-3)"), std::string::npos)
        << refused.error();
}

}  // namespace
}  // namespace morvik::git
