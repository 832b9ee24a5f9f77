// A lock file left behind by a program that crashed: the operation it blocks names the file, says
// why it may be there and what to do, and never removes it itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "git/changes/branches.hpp"
#include "git/changes/commit.hpp"
#include "git/changes/stage.hpp"
#include "git/stashes/stash.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

// The cases share one repository and run in order, and each operation is called twice: once with
// its lock in the way, then again with the lock gone. The operations must therefore be repeatable
// after a refusal.
TEST(LockFile, InTheWayIsNamedWithAdviceAndLeftInPlace) {
    auto repo = test::TempRepo::with_commits(1);
    const std::string path = repo.path_text();
    const fs::path git_folder = repo.path() / ".git";
    const struct {
        std::string name;
        fs::path lock;
        std::function<std::string()> operation;  // the error text, or "" on success
    } cases[] = {
        {"stage", git_folder / "index.lock",
         [&] {
             repo.write("new.txt", "x");
             auto staged = stage(path, {"new.txt"}, no_clean_filter());
             return staged ? std::string{} : staged.error();
         }},
        {"commit", git_folder / "refs" / "heads" / "main.lock",
         [&] {
             // There is something to commit because the stage case before this one left new.txt
             // behind. Adding it again on the second call changes nothing.
             repo.git({"add", "."});
             auto made = commit(path, "more", "", "A U Thor", "author@example.com");
             return made ? std::string{} : made.error();
         }},
        {"make_branch", git_folder / "refs" / "heads" / "side.lock",
         [&] {
             auto made = make_branch(path, "side", "HEAD");
             return made ? std::string{} : made.error();
         }},
        {"stash", git_folder / "refs" / "stash.lock",
         [&] {
             repo.write("file1.txt", "changed");
             auto saved = stash(path, "wip", StashUntracked::Left, "A U Thor", "author@example.com");
             return saved ? std::string{} : saved.error();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_file(c.lock, "");
        const std::string error = c.operation();
        // Searches for the advice inside the error, so an operation may put its own words around
        // it, but the full path of the lock must appear.
        EXPECT_NE(error.find("unable to create '" + c.lock.string() +
                             "': File exists: another git program may be running in this repository; "
                             "when none is, remove that file and try again"),
                  std::string::npos)
            << error;
        EXPECT_TRUE(fs::exists(c.lock));
        fs::remove(c.lock);
        // Success of the same call without the lock shows that the lock was the only obstacle, and
        // prepares the repository for the next case.
        EXPECT_EQ(c.operation(), "");
    }
}

}  // namespace
}  // namespace morvik::git
