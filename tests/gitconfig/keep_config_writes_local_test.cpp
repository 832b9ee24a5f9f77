#include <git2.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "git/base/handles.hpp"
#include "git/opening/open_repo.hpp"
#include "library_fixture.hpp"
#include "support/run_program.hpp"
#include "support/temp_repo.hpp"

namespace morvik::gitconfig {
namespace {

using test::read_file;
using test::TempRepo;

// The value a repository opened by the engine reads for the key, or none.
std::optional<std::string> read_through(const std::string& path, const char* key) {
    auto repo = git::open_repo_at(path);
    EXPECT_TRUE(repo.has_value()) << repo.error();
    if (!repo) return std::nullopt;
    git_config* raw = nullptr;
    EXPECT_EQ(git_repository_config_snapshot(&raw, repo->get()), 0);
    git::Config config{raw};
    const char* value = nullptr;
    if (git_config_get_string(&value, config.get(), key) < 0) return std::nullopt;
    return std::string(value);
}

// Sets an environment variable for the test's duration.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

using KeepConfigWritesLocal = LibraryFixture;

TEST_F(KeepConfigWritesLocal, TheUsersOwnConfigurationIsNeverRead) {
    test::TempDir home;
    test::write_file(home.path() / ".gitconfig", "[user]\n\tname = Home User\n[alias]\n\tco = checkout\n");
    test::write_file(home.path() / ".config" / "git" / "config", "[user]\n\temail = home@example.com\n");
    ScopedVariable home_variable("HOME", home.path().string());
    ScopedVariable xdg_variable("XDG_CONFIG_HOME", (home.path() / ".config").string());
    auto repo = TempRepo::with_commits(1);
    test::RunOptions in_repo;
    in_repo.cwd = repo.path();
    ASSERT_EQ(test::run_program({"git", "config", "user.name"}, in_repo).out, "Home User\n")
        << "the plain git does read it";

    for (bool generated : {false, true}) {
        SCOPED_TRACE(generated ? "with generated files" : "before any generation");
        if (generated) apply({});
        EXPECT_EQ(read_through(repo.path_text(), "user.name"), std::nullopt);
        EXPECT_EQ(read_through(repo.path_text(), "user.email"), std::nullopt);
        EXPECT_EQ(read_through(repo.path_text(), "alias.co"), std::nullopt);
    }
}

TEST_F(KeepConfigWritesLocal, WritesThroughTheRepositoryLandInItsOwnFile) {
    auto remote = TempRepo::bare();
    auto repo = TempRepo::with_commits(1);
    repo.git({"remote", "add", "origin", remote.path_text()});
    repo.git({"push", "-q", "origin", "main"});
    repo.git({"fetch", "-q", "origin"});
    LibrarySettings library;
    library.git = values_layer({{"fetch_prune", "true"}, {"symlinks", "false"}});
    library.repos = {{"r1", repo.path_text(), {library.git, values_layer({{"filemode", "false"}})}}};
    apply(library);
    const std::filesystem::path files[] = {generated("r1.gitconfig"), generated("r1.over.gitconfig"),
                                           generated("morvik.gitconfig"), generated("morvik.over.gitconfig"),
                                           data.path() / "git" / "global" / ".gitconfig"};
    std::vector<std::string> before;
    for (const auto& file : files) before.push_back(read_file(file));

    {
        auto opened = git::open_repo_at(repo.path_text());
        ASSERT_TRUE(opened.has_value()) << opened.error();
        git_reference* raw = nullptr;
        ASSERT_EQ(git_branch_lookup(&raw, opened->get(), "main", GIT_BRANCH_LOCAL), 0);
        git::Reference branch{raw};
        ASSERT_EQ(git_branch_set_upstream(branch.get(), "origin/main"), 0) << git_error_last()->message;
        git_config* config = nullptr;
        ASSERT_EQ(git_repository_config(&config, opened->get()), 0);
        git::Config owned{config};
        EXPECT_EQ(git_config_set_string(config, "morvik.test", "written"), 0);
    }

    for (std::size_t i = 0; i < std::size(files); ++i) EXPECT_EQ(read_file(files[i]), before[i]) << files[i];
    auto own = [&](const char* key) { return repo.git({"config", "-f", ".git/config", key}); };
    EXPECT_EQ(own("branch.main.remote"), "origin\n");
    EXPECT_EQ(own("branch.main.merge"), "refs/heads/main\n");
    EXPECT_EQ(own("morvik.test"), "written\n");
}

TEST_F(KeepConfigWritesLocal, GeneratedFilesStandForGlobalAndOverTheRepositorysOwn) {
    auto repo = TempRepo::with_commits(1);
    auto outside = TempRepo::with_commits(1);
    repo.git({"config", "core.filemode", "true"});
    outside.git({"config", "core.filemode", "true"});
    LibrarySettings library;
    library.git = values_layer({{"autocrlf", "input"}, {"symlinks", "false"}});
    library.repos = {{"r1",
                      repo.path_text(),
                      {library.git, values_layer({{"filemode", "false"}, {"autocrlf", "false"}})}}};
    apply(library);

    EXPECT_EQ(read_through(repo.path_text(), "core.filemode"), "false");
    EXPECT_EQ(read_through(repo.path_text(), "core.autocrlf"), "false");
    EXPECT_EQ(read_through(repo.path_text(), "core.symlinks"), "false");
    // Outside the library: the global file and the library-level over file.
    EXPECT_EQ(read_through(outside.path_text(), "core.filemode"), "true");
    EXPECT_EQ(read_through(outside.path_text(), "core.autocrlf"), "input");
    EXPECT_EQ(read_through(outside.path_text(), "core.symlinks"), "false");
}

TEST_F(KeepConfigWritesLocal, AWorktreeGetsTheLibraryLevelFiles) {
    auto repo = TempRepo::with_commits(1);
    auto worktree_folder = repo.path().parent_path() / "wt";
    repo.git({"worktree", "add", "-q", worktree_folder.string()});
    LibrarySettings library;
    library.git = values_layer({{"symlinks", "false"}});
    library.repos = {{"r1", repo.path_text(), {library.git, values_layer({{"symlinks", "true"}})}}};
    apply(library);

    auto opened = git::open_repo_at(repo.path_text());
    ASSERT_TRUE(opened.has_value()) << opened.error();
    git_worktree* raw = nullptr;
    ASSERT_EQ(git_worktree_lookup(&raw, opened->get(), "wt"), 0);
    git::Worktree worktree{raw};
    auto through_worktree = git::open_repository_configured(worktree.get());
    ASSERT_TRUE(through_worktree.has_value()) << through_worktree.error();
    int symlinks = -1;
    git_config* config = nullptr;
    ASSERT_EQ(git_repository_config(&config, through_worktree->get()), 0);
    git::Config owned{config};
    ASSERT_EQ(git_config_get_bool(&symlinks, config, "core.symlinks"), 0);
    EXPECT_EQ(symlinks, 0);
    EXPECT_EQ(read_through(repo.path_text(), "core.symlinks"), "true");
}

}  // namespace
}  // namespace morvik::gitconfig
