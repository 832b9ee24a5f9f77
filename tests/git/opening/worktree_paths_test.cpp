/*
 * Checks how worktree paths are compared, shown and built, and which folder counts as a
 * repository's working folder. The first three tests treat made-up paths as plain text; the last
 * one opens real repositories.
 */
#include "git/opening/worktree_paths.hpp"

#include <gtest/gtest.h>

#include "git/base/handles.hpp"
#include "git/opening/open_repo.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempDir;
using test::TempRepo;

TEST(SamePath, IgnoresTrailingSlashesButNotLetterCase) {
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {"/srv/repo", "/srv/repo", true},   {"/srv/repo/", "/srv/repo", true},
        {"/srv/repo//", "/srv/repo", true}, {"/srv/Repo", "/srv/repo", false},
        {"/srv/repo", "/srv/repo2", false}, {"/", "/", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " vs " + c.b);
        EXPECT_EQ(same_path(c.a, c.b), c.same);
    }
}

TEST(WorktreePathForms, DisplayAndRelativeForms) {
    EXPECT_EQ(worktree_display_path("/srv/repo/.worktrees/x/"), "/srv/repo/.worktrees/x");
    // The byte e9 on its own is not valid UTF-8, so it is shown as the replacement character
    // U+FFFD, whose bytes are ef bf bd.
    EXPECT_EQ(worktree_display_path("/srv/caf\xe9"), "/srv/caf\xef\xbf\xbd");
    EXPECT_EQ(worktree_relative_text("/srv/repo/.worktrees/x", "/srv/repo"), ".worktrees/x");
    // Only a path below the repository folder is shortened; one outside it, or the folder itself,
    // stays whole.
    EXPECT_EQ(worktree_relative_text("/srv/other/x", "/srv/repo"), "/srv/other/x");
    EXPECT_EQ(worktree_relative_text("/srv/repo", "/srv/repo"), "/srv/repo");
}

TEST(WorktreeFolderFor, PutsTheBranchUnderDotWorktrees) {
    EXPECT_EQ(worktree_folder_for("/srv/repo", "feature/login"), "/srv/repo/.worktrees/feature-login");
    // Slash and backslash both become a dash, so a branch gives one folder level instead of nested
    // ones.
    EXPECT_EQ(worktree_folder_for("/srv/repo", "bugfix\\crash/ui"), "/srv/repo/.worktrees/bugfix-crash-ui");
}

TEST(RepositoryWorkFolder, IsTheMainFolderAlsoFromALinkedWorktree) {
    auto repo = TempRepo::with_commits(1);
    TempDir dir;
    repo.git({"worktree", "add", "-q", "-b", "side", (dir / "side").string()});
    // From the linked worktree the answer must still be the main folder, not the folder that was
    // opened.
    for (const auto& opened : {repo.path(), dir / "side", repo.path() / ".git"}) {
        SCOPED_TRACE(opened);
        auto open = git::open_repo_at(opened.string());
        ASSERT_TRUE(open.has_value()) << open.error();
        EXPECT_EQ(repository_work_folder(open->get()), repo.path_text());
    }
    auto bare = TempRepo::bare();
    auto open = git::open_repo_at(bare.path_text());
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(repository_work_folder(open->get()).error(), "a bare repository has no working folder");
}

}  // namespace
}  // namespace morvik::git
