/*
 * Checks the list of a repository's worktrees and the lookup of branches checked out in them,
 * against worktrees made by git itself. Most tests build the same pair of linked worktrees, ask
 * from one folder or another, and compare rows by position: the main folder first, then the linked
 * ones by name. The branch lookups start from a folder too and leave out the worktree that was
 * asked from.
 */
#include "git/work_tree/list_worktrees.hpp"

#include <gtest/gtest.h>

#include "git/work_tree/worktree_branches.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempDir;
using test::TempRepo;

// Lists the worktrees and unwraps the result. A failure is recorded without ending the test, and
// an empty list comes back, so a caller should check the size before it indexes a row.
std::vector<WorktreeInfo> rows_of(const std::string& path, ChangedFiles changed_files = ChangedFiles::Skip) {
    auto rows = list_worktrees(path, changed_files);
    EXPECT_TRUE(rows.has_value()) << rows.error();
    return rows.value_or(std::vector<WorktreeInfo>{});
}

std::string short_id(const TempRepo& repo, const std::string& revision) {
    // The cut to seven digits also drops the newline that ends git's output.
    return repo.git({"rev-parse", revision}).substr(0, 7);
}

// A repository with linked worktrees "b-side" (branch side, two new files) and "a-detached"
// (detached at the first commit), made in that order.
struct Linked {
    // The order of the members matters: the two paths are built from dir, and the constructor
    // needs the repository and both paths.
    TempRepo repo = TempRepo::with_commits(2);
    TempDir dir;
    std::filesystem::path side = dir / "b-side";
    std::filesystem::path detached = dir / "a-detached";
    Linked() {
        // "b-side" is made before "a-detached", so a list in order of creation would differ from
        // the list by name that the tests expect.
        repo.git({"worktree", "add", "-q", "-b", "side", side.string()});
        repo.git({"worktree", "add", "-q", "--detach", detached.string(), "HEAD~1"});
        test::write_file(side / "x.txt", "x\n");
        test::write_file(side / "y.txt", "y\n");
    }
};

TEST(ListWorktrees, ARepositoryWithoutLinkedWorktreesHasItsMainFolder) {
    auto repo = TempRepo::with_commits(1);
    repo.write("new.txt", "new\n");
    auto rows = rows_of(repo.path_text(), ChangedFiles::Count);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (WorktreeInfo{std::nullopt, repo.path_text(), true, true, "main",
                                     short_id(repo, "HEAD"), 1, false, false}));
    // A trailing slash must not keep the folder from being recognised as the current one.
    EXPECT_EQ(rows_of(repo.path_text() + "/")[0].is_current, true);
    // Without counting the field is empty, which is different from a counted 0.
    EXPECT_EQ(rows_of(repo.path_text())[0].changed_files, std::nullopt);
}

TEST(ListWorktrees, LinkedWorktreesFollowTheMainFolderByName) {
    Linked linked;
    auto rows = rows_of(linked.repo.path_text(), ChangedFiles::Count);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].is_main);
    EXPECT_TRUE(rows[0].is_current);
    // A detached HEAD has a commit but no branch. The 0 is a real count, since counting was asked
    // for.
    EXPECT_EQ(rows[1], (WorktreeInfo{"a-detached", linked.detached.string(), false, false, std::nullopt,
                                     short_id(linked.repo, "HEAD~1"), 0, false, false}));
    EXPECT_EQ(rows[2], (WorktreeInfo{"b-side", linked.side.string(), false, false, "side",
                                     short_id(linked.repo, "HEAD"), 2, false, false}));
}

TEST(ListWorktrees, AskedFromALinkedWorktreeTheListStillStartsWithTheMainFolder) {
    Linked linked;
    auto rows = rows_of(linked.side.string());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].path, linked.repo.path_text());
    // The current mark follows the folder asked from, while the order of the rows stays the same.
    EXPECT_FALSE(rows[0].is_current);
    EXPECT_TRUE(rows[2].is_current);
}

TEST(ListWorktrees, ADeletedWorktreeIsMissingAndALockedOneSaysSo) {
    Linked linked;
    linked.repo.git({"worktree", "lock", "--reason", "on a stick", linked.detached.string()});
    // Deleting the folder leaves git's record of the worktree in the main repository, so the row
    // is still listed.
    std::filesystem::remove_all(linked.side);
    auto rows = rows_of(linked.repo.path_text(), ChangedFiles::Count);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[1].locked);
    EXPECT_FALSE(rows[1].missing);
    // With the folder gone the branch, commit and count are empty, although counting was asked
    // for.
    EXPECT_EQ(rows[2], (WorktreeInfo{"b-side", linked.side.string(), false, false, std::nullopt, std::nullopt,
                                     std::nullopt, false, true}));
}

TEST(ListWorktrees, ABareRepositoryHasNone) {
    auto bare = TempRepo::bare();
    // A bare repository gives an empty list and no error; rows_of would record a failure
    // otherwise.
    EXPECT_EQ(rows_of(bare.path_text()), std::vector<WorktreeInfo>{});
}

TEST(ListWorktrees, AFolderWithoutRepositoryCannotBeOpened) {
    TempDir dir;
    auto rows = list_worktrees(dir.path().string(), ChangedFiles::Skip);
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(rows.error(), "could not open " + dir.path().string() + ": could not find repository from '" +
                                dir.path().string() + "'");
}

// Every spelling of a folder names the same worktree: through a symbolic link to it, to a folder
// above it, or with "." and ".." in the path.
TEST(ListWorktrees, TheCurrentWorktreeWhateverSpellingNamesItsFolder) {
    Linked linked;
    TempDir links;
    std::filesystem::create_directory_symlink(linked.repo.path(), links / "to-main");
    std::filesystem::create_directory_symlink(linked.dir.path(), links / "to-dir");
    struct Case {
        std::string asked;
        std::size_t current;  // the row that is current
    };
    // The rows are 0 for the main folder, 1 for "a-detached" and 2 for "b-side". The fourth path
    // goes into "a-detached", back out through ".." and into "b-side", so it expects row 2.
    const Case cases[] = {
        {(links / "to-main").string(), 0},
        {(links / "to-main").string() + "/", 0},
        {(links / "to-dir" / "b-side").string(), 2},
        {(linked.dir / "a-detached" / ".." / "b-side" / ".").string(), 2},
        {(links / "to-dir" / "a-detached").string(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        auto rows = rows_of(c.asked);
        ASSERT_EQ(rows.size(), 3u);
        // Checking all rows also shows that no second row is marked as current.
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].is_current, i == c.current) << "row " << i;
        EXPECT_EQ(rows[2].path, linked.side.string());  // shown as libgit2 names it
    }
    // A branch checked out here is not in another worktree, however the folder is named.
    EXPECT_EQ(branches_in_other_worktrees((links / "to-main").string()),
              (std::map<std::string, std::string>{{"side", linked.side.string()}}));
}

TEST(WorktreeBranches, NameTheWorktreesThatHaveABranchCheckedOut) {
    Linked linked;
    const auto main = linked.repo.path_text();
    // "a-detached" has no branch checked out and so adds no entry.
    EXPECT_EQ(branches_in_other_worktrees(main),
              (std::map<std::string, std::string>{{"side", linked.side.string()}}));
    EXPECT_EQ(branches_in_other_worktrees(linked.side.string()),
              (std::map<std::string, std::string>{{"main", main}}));
    // A folder that does not exist gives an empty map, not an error.
    EXPECT_EQ(branches_in_other_worktrees("/nowhere/at/all"), (std::map<std::string, std::string>{}));
    // Asked from a linked worktree, the main folder counts as another worktree and can be the
    // answer.
    EXPECT_EQ(worktree_of_branch(linked.detached.string(), "main"), main);
    EXPECT_EQ(worktree_of_branch(main, "side"), linked.side.string());
    EXPECT_EQ(worktree_of_branch(main, "other"), std::nullopt);
}

}  // namespace
}  // namespace morvik::git
