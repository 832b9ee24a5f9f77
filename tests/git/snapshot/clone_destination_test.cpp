/*
 * Checks the folder suggested for a new clone, which joins a parent folder and a name taken from
 * the address. The parent is the folder the known repositories share, or else Repos and the
 * profile's name under the home folder. The profile's name goes through sanitize_name, tested
 * last.
 */
#include "git/snapshot/clone_destination.hpp"

#include <gtest/gtest.h>

namespace morvik::git {
namespace {

// Only one ".git" is dropped, so "a.git.git" gives "a.git". Where nothing is left, or only "." or
// "..", the name is "repository".
TEST(SuggestCloneDestination, TakesTheRepositoryNameFromTheUrl) {
    const struct {
        std::string url, name;
    } cases[] = {
        {"https://example.com/team/tool.git", "tool"},
        {"https://example.com/team/tool.git/", "tool"},
        {"  git@example.com:team/tool.git  ", "tool"},
        {"host:tool", "tool"},
        {"C:\\src\\tool", "tool"},
        {".git", "repository"},
        {"", "repository"},
        {"git@example.com:team/..", "repository"},
        {"https://example.com/.", "repository"},
        {"a.git.git", "a.git"},
        {"x/a.git", "a"},
        {"x/é.git", "é"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(suggest_clone_destination(c.url, {}, "/home/me", "P"), "/home/me/Repos/P/" + c.name);
    }
}

// It is the parents that are compared: /home/me/src and /home/me/src/deep share /home/me/src.
// Without a home folder the path starts at ".".
TEST(SuggestCloneDestination, UsesTheFolderTheProfilesRepositoriesShare) {
    const struct {
        std::vector<std::string> repos;
        std::optional<std::string> home;
        std::string expected;
    } cases[] = {
        {{}, "/home/me", "/home/me/Repos/Work - Play/tool"},
        {{}, std::nullopt, "./Repos/Work - Play/tool"},
        {{"/code/app"}, "/home/me", "/code/tool"},
        {{"/home/me/src/a", "/home/me/src/b/"}, "/h", "/home/me/src/tool"},
        {{"/home/me/src/a", "/home/me/src/deep/b"}, "/h", "/home/me/src/tool"},
        {{"/a/x", "/b/y"}, "/h", "/h/Repos/Work - Play/tool"},  // only the root is shared
        {{"/", "relative"}, "/h", "/h/Repos/Work - Play/tool"},
        {{"/", "/srv/git/one"}, "/h", "/srv/git/tool"},  // a path without a parent is skipped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(suggest_clone_destination("git@host:tool.git", c.repos, c.home, "Work & Play"), c.expected);
    }
}

TEST(SanitizeName, KeepsLettersNumbersAndAFewMarks) {
    EXPECT_EQ(sanitize_name("Dev+Ops (old)"), "Dev-Ops -old-");
    EXPECT_EQ(sanitize_name("Ärger"), "Ärger");
    EXPECT_EQ(sanitize_name("  spaced  "), "  spaced  ");
    EXPECT_EQ(sanitize_name("a_b-c.d ½ Ⅻ ٣"), "a_b-c.d ½ Ⅻ ٣");
    // A byte that is not valid UTF-8 becomes a dash like the other marks, hence two at the end.
    EXPECT_EQ(sanitize_name("x/y\\z:\xff"), "x-y-z--");
}

}  // namespace
}  // namespace morvik::git
