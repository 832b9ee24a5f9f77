/*
 * Runs open_repo_at on real repositories: which folders it takes, how its errors read, and what it
 * does when a git file is replaced by a FIFO or a symbolic link. The FIFO cases share their
 * repositories, so each one puts the replaced file back before the next begins.
 */
#include "git/opening/open_repo.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>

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

    auto inside = repo.path() / "sub";
    std::filesystem::create_directories(inside);
    auto refused = open_repo_at(inside.string());
    ASSERT_FALSE(refused.has_value());
    // Only the start of the message and its class and code are compared, which leaves the libgit2
    // wording between them free.
    EXPECT_TRUE(
        refused.error().starts_with("could not open " + inside.string() + ": could not find repository"))
        << refused.error();
    EXPECT_NE(refused.error().find("; class=Repository (6); code=NotFound (-3)"), std::string::npos)
        << refused.error();
}

// A FIFO in place of a file libgit2 reads on opening would make the read wait for ever: each is
// refused before libgit2 sees the folder, for a work folder, its git folder, a bare repository and
// a linked worktree whose files live in the main repository.
TEST(OpenRepoAt, RefusesAGitFileThatIsNotARegularFile) {
    namespace fs = std::filesystem;
    auto repo = test::TempRepo::with_commits(1);
    repo.git({"worktree", "add", "-q", "-b", "side", (repo.path() / "linked").string()});
    // Creates the packed-refs file that one case renames; without it that rename would throw.
    repo.git({"pack-refs", "--all"});
    auto bare = test::TempRepo::bare();
    const fs::path git_folder = repo.path() / ".git";
    const struct {
        // The folder to open and the file to replace are separate, since a linked worktree also
        // depends on files in the main repository's git folder.
        fs::path open, special;
    } cases[] = {
        {repo.path(), git_folder / "config"},
        {repo.path(), git_folder / "HEAD"},
        {repo.path(), git_folder / "index"},
        {repo.path(), git_folder / "packed-refs"},
        {git_folder, git_folder / "config"},
        {bare.path(), bare.path() / "config"},
        {repo.path() / "linked", git_folder / "config"},
        {repo.path() / "linked", git_folder / "worktrees" / "linked" / "HEAD"},
        {repo.path() / "linked", repo.path() / "linked" / ".git"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.special.string());
        const fs::path kept = c.special.string() + ".kept";
        fs::rename(c.special, kept);
        ASSERT_EQ(::mkfifo(c.special.c_str(), 0600), 0);
        // Run aside: before the check, the open never came back.
        auto opening = std::async(std::launch::async, [&] { return open_repo_at(c.open.string()); });
        const bool answered = opening.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        // Opening the FIFO for writing releases a reader blocked on it, and closing at once gives
        // that reader end of file. This must come before the assertion: the future from std::async
        // waits for its task when destroyed, so leaving the test with the reader still blocked
        // would hang instead of failing. O_NONBLOCK keeps this open from waiting itself if there
        // is no reader.
        if (!answered) ::close(::open(c.special.c_str(), O_WRONLY | O_NONBLOCK));  // lets the reader go
        ASSERT_TRUE(answered) << "the open waited on the FIFO";
        auto refused = opening.get();
        // Restored before the assertions on the result, so that a failed one does not leave the
        // FIFO in place.
        fs::remove(c.special);
        fs::rename(kept, c.special);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(),
                  "could not open " + c.open.string() + ": " + c.special.string() + " is not a regular file");
        EXPECT_TRUE(open_repo_at(c.open.string()).has_value()) << "the same folder opens again";
    }
}

TEST(OpenRepoAt, OpensThroughLinksToRegularFiles) {
    namespace fs = std::filesystem;
    auto repo = test::TempRepo::with_commits(1);
    const fs::path config = repo.path() / ".git" / "config";
    fs::rename(config, repo.path() / "config.real");
    // The check has to follow links: config is no longer a regular file itself, but its target is.
    fs::create_symlink(repo.path() / "config.real", config);
    EXPECT_TRUE(open_repo_at(repo.path_text()).has_value());
}

}  // namespace
}  // namespace morvik::git
