#include <gtest/gtest.h>

#include <filesystem>

#include "library/library_repositories.hpp"
#include "library_fixtures.hpp"
#include "support/temp_repo.hpp"

namespace morvik::library {
namespace {

using morvik::test::TempDir;
using morvik::test::TempRepo;
namespace fs = std::filesystem;

// Profiles "p1" (with project "j1") and "p2" (with "j2"), no repositories.
Library empty_profiles() {
    Library library = test::two_profiles();
    library.repos.clear();
    return library;
}

TEST(AddRepository, AppendsTheFolderUnderItsOwnPathAndName) {
    TempRepo repo = TempRepo::with_commits(1);
    Library library = empty_profiles();
    ASSERT_TRUE(add_repository(library, "p1", "j1", repo.path_text()).has_value());
    ASSERT_EQ(library.repos.size(), 1u);
    const RepoEntry& entry = library.repos[0];
    EXPECT_EQ(entry.id.size(), 36u);
    EXPECT_EQ(entry.profile_id, "p1");
    EXPECT_EQ(entry.project_id, "j1");
    EXPECT_EQ(entry.name, "repo");
    EXPECT_EQ(entry.path, repo.path_text());
    EXPECT_EQ(entry.ssh_key_path, std::nullopt);
    EXPECT_EQ(entry.use_agent, std::nullopt);
    EXPECT_EQ(entry.always_merge_commit, std::nullopt);
    EXPECT_TRUE(entry.git.empty());

    // The same folder in another profile is another entry; in this profile it is refused, unless
    // its text differs (a trailing separator).
    ASSERT_TRUE(add_repository(library, "p2", std::nullopt, repo.path_text()).has_value());
    auto again = add_repository(library, "p1", std::nullopt, repo.path_text());
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), "this repository is already in this profile");
    ASSERT_TRUE(add_repository(library, "p1", std::nullopt, repo.path_text() + "/").has_value());
    EXPECT_EQ(library.repos.back().path, repo.path_text() + "/");
    EXPECT_EQ(library.repos.back().name, "repo");
    EXPECT_EQ(library.repos.size(), 3u);
}

TEST(AddRepository, ALinkedWorktreeAddsItsMainRepository) {
    TempRepo repo = TempRepo::with_commits(1);
    const fs::path worktree = repo.path().parent_path() / "feature-wt";
    repo.git({"worktree", "add", "-q", "-b", "feature", worktree.string()});
    const std::string main = fs::canonical(repo.path()).string();

    Library library = empty_profiles();
    ASSERT_TRUE(add_repository(library, "p1", std::nullopt, worktree.string()).has_value());
    ASSERT_EQ(library.repos.size(), 1u);
    EXPECT_EQ(library.repos[0].path, main);
    EXPECT_EQ(library.repos[0].name, "repo");

    for (const std::string& folder : {worktree.string(), (repo.path() / ".git").string()}) {
        SCOPED_TRACE(folder);
        auto refused = add_repository(library, "p1", std::nullopt, folder);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(),
                  "this folder is a worktree of a repository already in this profile: it shows under it");
    }
    auto main_again = add_repository(library, "p1", std::nullopt, main);
    EXPECT_EQ(main_again.error(), "this repository is already in this profile");
    EXPECT_EQ(library.repos.size(), 1u);
}

TEST(AddRepository, ABareRepositoryIsAddedUnderItsOwnPath) {
    TempRepo bare = TempRepo::bare();
    Library library = empty_profiles();
    ASSERT_TRUE(add_repository(library, "p2", "j2", bare.path_text()).has_value());
    EXPECT_EQ(library.repos[0].path, bare.path_text());
    EXPECT_EQ(library.repos[0].name, "remote.git");
}

TEST(AddRepository, RefusesInTheOrderOfItsChecksAndAddsNothing) {
    TempDir plain;
    TempRepo repo = TempRepo::with_commits(1);
    const fs::path inside = repo.path() / "sub";
    fs::create_directory(inside);
    const struct {
        std::string profile;
        std::optional<std::string> project;
        std::string path;
        std::string error;  // a prefix for the open errors, whose cause is libgit2's
    } cases[] = {
        {"nope", "nope", "", "no such profile"},
        {"p1", "j2", "", "no such project"},
        {"p1", "nope", repo.path_text(), "no such project"},
        {"p1", std::nullopt, "", "path must not be empty"},
        {"p1", "j1", plain.path().string(), "could not open " + plain.path().string() + ": "},
        {"p1", std::nullopt, inside.string(), "could not open " + inside.string() + ": "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Library library = empty_profiles();
        auto added = add_repository(library, c.profile, c.project, c.path);
        ASSERT_FALSE(added.has_value());
        EXPECT_TRUE(added.error().starts_with(c.error)) << added.error();
        EXPECT_EQ(library, empty_profiles());
    }
}

}  // namespace
}  // namespace morvik::library
