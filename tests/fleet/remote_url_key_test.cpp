#include "fleet/remote_url_key.hpp"

#include <gtest/gtest.h>

#include "support/temp_repo.hpp"

using namespace morvik;
using namespace morvik::fleet;

TEST(NormalizeRemoteUrl, GivesOneKeyForFormsOfOneAddress) {
    const struct {
        std::string url, key;
    } cases[] = {
        {"https://GitHub.com/Me/Repo.git", "github.com/Me/Repo"},
        {"ssh://git@github.com/Me/Repo", "github.com/Me/Repo"},
        {"git@GITHUB.com:Me/Repo.git", "github.com/Me/Repo"},
        {"  https://github.com/Me/Repo//  ", "github.com/Me/Repo"},
        {"https://user:pw@Host:8443/x", "host:8443/x"},
        {".git", ""},
        {"a.git.git", "a.git"},
        {"https://h/x/.git", "h/x/"},
        {"/srv/Repos/r.git", "/srv/Repos/r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(normalize_remote_url(c.url), c.key);
    }
}

TEST(WithoutPassword, DropsOnlyThePasswordOfTheUserPart) {
    EXPECT_EQ(without_password("https://me:secret@host/x.git"), "https://me@host/x.git");
    EXPECT_EQ(without_password("https://me@host/x"), "https://me@host/x");
    EXPECT_EQ(without_password("git@host:me/x"), "git@host:me/x");
    EXPECT_EQ(without_password("https://host:443/a@b"), "https://host:443/a@b");
}

TEST(OriginUrl, ReadsTheOriginWithoutItsPassword) {
    auto repo = test::TempRepo::with_commits(1);
    EXPECT_EQ(origin_url(repo.path().string()), std::nullopt);
    repo.git({"remote", "add", "origin", "https://me:secret@example.com/team/app.git"});
    EXPECT_EQ(origin_url(repo.path().string()), "https://me@example.com/team/app.git");
    EXPECT_EQ(origin_url("/nonexistent/folder"), std::nullopt);
}

TEST(LibraryRepoLabels, FindsTheEntryByItsExactPathWithItsPlace) {
    library::Library library;
    library.profiles.push_back({.id = "p", .name = "Work"});
    library.projects.push_back({.id = "j", .profile_id = "p", .name = "Site"});
    library.repos.push_back(
        {.id = "r1", .profile_id = "p", .project_id = "j", .name = "app", .path = "/x/app"});
    library.repos.push_back({.id = "r2", .profile_id = "gone", .name = "lib", .path = "/x/lib"});
    auto app = library_repo_labels(library, "/x/app");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->id, "r1");
    EXPECT_EQ(app->place, "Work \u203a Site");
    EXPECT_EQ(library_repo_labels(library, "/x/lib")->place, "");
    EXPECT_EQ(library_repo_labels(library, "/x/app/"), std::nullopt);
}
