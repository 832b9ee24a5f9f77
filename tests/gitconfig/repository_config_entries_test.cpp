#include "gitconfig/repository_config_entries.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "library_fixture.hpp"
#include "support/run_program.hpp"
#include "support/temp_repo.hpp"

namespace morvik::gitconfig {
namespace {

using RepositoryConfigEntries = LibraryFixture;

TEST_F(RepositoryConfigEntries, ListsTheOwnFileAndWhatItIncludes) {
    auto repo = test::TempRepo::empty();
    test::write_file(repo.path() / "extra.config", "[merge]\n\tff = only\n");
    test::write_file(repo.path() / ".git" / "config",
                     "[core]\n\tbare = false\n[include]\n\tpath = ../extra.config\n[pull]\n\trebase\n");
    LibrarySettings library;
    library.repos = {
        {"r1", repo.path_text(), {values_layer({{"filemode", "false"}, {"autocrlf", "input"}})}}};
    apply(library);

    auto entries = repository_config_entries(repo.path_text());
    ASSERT_TRUE(entries.has_value()) << entries.error();
    EXPECT_EQ(*entries, (std::vector<OwnConfigEntry>{{"core.bare", "false", false},
                                                     {"include.path", "../extra.config", false},
                                                     {"merge.ff", "only", true},
                                                     {"pull.rebase", "true", false}}));
    EXPECT_EQ(json::write_json(entries->front(), json::Layout::Compact),
              R"({"key":"core.bare","value":"false","included":false})");
}

TEST_F(RepositoryConfigEntries, ShowsNoPasswordOfARemotesAddress) {
    auto repo = test::TempRepo::empty();
    repo.git({"remote", "add", "origin", "http://me:s3cret@127.0.0.1/project.git"});
    repo.git({"config", "url.http://bot:t0ken@example.com/.insteadOf", "ex:"});
    auto entries = repository_config_entries(repo.path_text());
    ASSERT_TRUE(entries.has_value()) << entries.error();
    const std::string listed = json::write_json(*entries, json::Layout::Compact);
    EXPECT_EQ(listed.find("s3cret"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("t0ken"), std::string::npos) << listed;
    EXPECT_NE(listed.find(R"("value":"http://me:***@127.0.0.1/project.git")"), std::string::npos) << listed;
    EXPECT_NE(listed.find(R"("key":"url.http://bot:***@example.com/.insteadof")"), std::string::npos)
        << listed;
}

TEST_F(RepositoryConfigEntries, ANonRepositoryCannotBeOpened) {
    auto entries = repository_config_entries(data.path().string());
    ASSERT_FALSE(entries.has_value());
    EXPECT_TRUE(
        entries.error().starts_with("could not open " + data.path().string() + ": could not find repository"))
        << entries.error();
    EXPECT_EQ(entries.error().find("class="), std::string::npos);
}

}  // namespace
// libgit2 1.5.1 names a missing "safe.directory" where it means the folder's owner.
TEST(RepositoryConfigEntriesOfAnotherUser, AnswerTheOwnershipError) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a folder of another user needs root";
    auto repo = test::TempRepo::with_commits(1);
    ASSERT_EQ(test::run_program({"chown", "-R", "nobody", repo.path_text()}).exit_code, 0);
    auto entries = repository_config_entries(repo.path_text());
    ASSERT_FALSE(entries.has_value());
    EXPECT_EQ(entries.error(), "could not open " + repo.path_text() + ": repository path '" +
                                   repo.path_text() + "' is not owned by current user");
}

}  // namespace morvik::gitconfig
