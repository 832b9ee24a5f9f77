#include "equiv/git_command_line.hpp"

#include <gtest/gtest.h>

using namespace morvik::equiv;

TEST(GitCommandLine, WritesGitThenEachArgumentQuotedOnItsOwn) {
    EXPECT_EQ(git_command_line({"fetch", "origin"}), "git fetch origin");
    EXPECT_EQ(git_command_line({}), "git");
    EXPECT_EQ(git_command_line({"commit", "-m", "Fix the typo"}), "git commit -m 'Fix the typo'");
    EXPECT_EQ(git_command_line({"branch", "--set-upstream-to=origin/my branch"}),
              "git branch '--set-upstream-to=origin/my branch'");
    EXPECT_EQ(git_command_line({"stash", "drop", "stash@{0}"}), "git stash drop 'stash@{0}'");
    EXPECT_EQ(git_command_line({"tag", ""}), "git tag ''");
}

TEST(GitCommandWithIdentity, PutsNameThenEmailBeforeTheSubcommand) {
    EXPECT_EQ(git_command_with_identity("Example Author", "author@example.com", {"commit", "-m", "Add"}),
              "git -c 'user.name=Example Author' -c user.email=author@example.com commit -m Add");
    EXPECT_EQ(git_command_with_identity("", "a@b", {"commit"}), "git -c user.name= -c user.email=a@b commit");
    EXPECT_EQ(git_command_with_identity("O'Brien", "o@b", {"merge", "x"}),
              "git -c 'user.name=O'\\''Brien' -c user.email=o@b merge x");
}

TEST(GitCommandWithPaths, AlwaysWritesTheSeparatorAndQuotesEachPath) {
    EXPECT_EQ(git_command_with_paths({"add"}, {}), "git add --");
    EXPECT_EQ(git_command_with_paths({"add"}, {"my file.txt"}), "git add -- 'my file.txt'");
    EXPECT_EQ(git_command_with_paths({"restore", "--staged"}, {"src/a.cpp", "b c/d", "~e"}),
              "git restore --staged -- src/a.cpp 'b c/d' '~e'");
}
