// The practice repository: the same commit ids at every build, a real origin behind a file URL,
// what git status shows, and the preparation of its folder.
#include "library/practice_repository.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::library {
namespace {

using test::run_git;
using test::TempDir;

std::filesystem::path work_of(const TempDir& data) {
    return practice_work_folder(data.path());
}

// Commit ids are hashes over content, parents, names and dates, so equal ids from two different
// data folders show that neither the path nor the clock gets into the history.
TEST(PracticeRepository, TwoBuildsMakeTheSameCommitsWithTheScriptedHistory) {
    TempDir first, second;
    ASSERT_TRUE(build_practice_repository_files(first.path()).has_value());
    ASSERT_TRUE(build_practice_repository_files(second.path()).has_value());
    const auto work = work_of(first);
    const auto origin = first.path() / "practice" / "origin.git";
    // `rev-parse --all` prints the id behind each ref. The clone and its origin are compared
    // separately because the origin's main holds a commit that the clone does not have yet.
    EXPECT_EQ(run_git(work, {"rev-parse", "--all"}), run_git(work_of(second), {"rev-parse", "--all"}));
    EXPECT_EQ(run_git(origin, {"rev-parse", "--all"}),
              run_git(second.path() / "practice" / "origin.git", {"rev-parse", "--all"}));
    // README.md is changed but not staged, and the shopping list is untracked. The branch line
    // shows no "behind", because origin/main is still the clone's old view of the server; this
    // check therefore has to run before the fetch below.
    EXPECT_EQ(run_git(work, {"status", "--porcelain=v1", "--branch"}),
              "## main...origin/main\n M README.md\n?? shopping-list.txt\n");
    EXPECT_EQ(run_git(work, {"remote", "get-url", "origin"}), "file://" + origin.string() + "\n");
    // A branch without an upstream leaves both fields empty, hence the two spaces after fix/typos.
    // main has an upstream but no difference to it, hence its single trailing space.
    EXPECT_EQ(run_git(work, {"for-each-ref", "--format=%(refname:short) %(upstream:short) %(upstream:track)",
                             "refs/heads"}),
              "feature/desserts origin/feature/desserts [ahead 2]\nfix/typos  \nmain origin/main \n");
    EXPECT_EQ(run_git(work, {"log", "--format=%s|%an|%ad", "--date=iso-strict", "-1", "fix/typos"}),
              "Fix a typo in the pancakes|Robin Example|2026-01-06T12:00:00+00:00\n");
    // This git command prints nothing and answers through its exit status: the tip of the soup
    // branch is already part of main.
    EXPECT_EQ(run_git(work, {"merge-base", "--is-ancestor", "origin/feature/soup", "main"}), "");
    run_git(work, {"fetch", "-q"});  // the server's commit the clone has not fetched yet
    EXPECT_EQ(run_git(work, {"log", "--format=%s", "-1", "origin/main"}), "Add a summer salad\n");
    EXPECT_EQ(run_git(origin, {"log", "--format=%s", "-2", "main"}),
              "Add a summer salad\nMerge feature/soup into main\n");
    // An annotated tag is an object of its own and gives "tag"; a lightweight one would give
    // "commit".
    EXPECT_EQ(run_git(origin, {"cat-file", "-t", "v1.0"}), "tag\n");
    EXPECT_EQ(run_git(origin, {"log", "--format=%s", "-1", "v1.0"}), "Add pancakes\n");
    // The sizes are bytes of the committed files, so a changed line ending or word in a recipe
    // shows up here. The 65 bytes of README.md are those in the branch, not those of the edited
    // file in the work folder.
    EXPECT_EQ(run_git(work, {"ls-tree", "-r", "--format=%(objectsize) %(path)", "feature/desserts"}),
              "65 README.md\n117 recipes/cake.md\n120 recipes/crumble.md\n84 recipes/pancakes.md\n123 "
              "recipes/soup.md\n");
}

TEST(PracticeRepository, ABuildReplacesTheOldOneAndDeletesOldFoldersOnly) {
    TempDir data;
    // One leftover that a build should delete, and below it a folder that merely shares the
    // beginning of its name and has to survive.
    std::filesystem::create_directories(data.path() / "practice.old-1" / "inside");
    std::filesystem::create_directories(data.path() / "practice-notes");
    ASSERT_TRUE(build_practice_repository_files(data.path()).has_value());
    // A marker inside the first build: if it is gone after the second, the folder was replaced and
    // not written over.
    std::filesystem::create_directories(work_of(data) / "mine");
    ASSERT_TRUE(build_practice_repository_files(data.path()).has_value());
    EXPECT_FALSE(std::filesystem::exists(work_of(data) / "mine"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(data.path()))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order. The exact list also shows that a build leaves no
    // temporary folder behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"practice", "practice-notes"}));
}

TEST(PracticeRepository, APracticeFolderThatIsALinkIsLeftAsItIs) {
    TempDir data, elsewhere;
    std::filesystem::create_directory_symlink(elsewhere.path(), data.path() / "practice");
    const auto link = (data.path() / "practice").string();
    EXPECT_EQ(build_practice_repository_files(data.path()).error(),
              link + " is a link, not Morvik's own folder: it was left as it is");
    // Nothing was written through the link, and the next check shows that the link itself was not
    // replaced either.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
    EXPECT_TRUE(std::filesystem::is_symlink(data.path() / "practice"));
}

}  // namespace
}  // namespace morvik::library
