/*
 * Compares the rows of git::list_submodules with real repositories that the git command builds.
 * The tests put a superproject into a known condition by moving, editing, deinitialising, cloning
 * or removing its submodules, then read the rows and check paths, states, commits and ahead/behind
 * counts. One test takes git's own submodule status as the reference, and two also check how many
 * submodules repo_status counts as out of step. Each test makes its own repositories, so no order
 * between tests matters.
 */
#include "git/work_tree/read_submodules.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "git/snapshot/repo_status.hpp"
#include "submodules/submodule_fixture.hpp"

namespace morvik::submodules {
namespace {

using test::sub_git;
using test::Superproject;
using test::TempRepo;

// A failed read is reported with its error and becomes an empty list: gtest's ASSERT macros need a
// void function, so this one can't stop the test itself.
std::vector<git::SubmoduleRow> rows_of(const TempRepo& repo) {
    auto rows = git::list_submodules(repo.path_text());
    EXPECT_TRUE(rows.has_value()) << rows.error();
    return rows.value_or(std::vector<git::SubmoduleRow>{});
}

// git submodule status --recursive: path to (flag, commit).
std::map<std::string, std::pair<char, std::string>> git_status(const TempRepo& repo) {
    std::map<std::string, std::pair<char, std::string>> out;
    std::istringstream lines(repo.git({"submodule", "status", "--recursive"}));
    for (std::string line; std::getline(lines, line);) {
        // A status line is one flag, 40 hash digits, a space and the path, so the path starts at
        // index 42 and a line under 43 characters holds none.
        if (line.size() < 43) continue;
        const std::string rest = line.substr(42);
        // Git may add a description in brackets after the path, so the path ends at the first
        // space. Without one, find gives npos and the whole rest is kept. A path with a space in
        // it would be cut short.
        out[rest.substr(0, rest.find(' '))] = {line[0], line.substr(1, 40)};
    }
    return out;
}

TEST(ReadSubmodules, RowsMatchGitSubmoduleStatus) {
    Superproject fx;
    fx.in("plain", {"checkout", "-q", "HEAD~1"});
    // Detaching leaves the commit as it is, so vendor must still count as in step.
    fx.in("libs/core/vendor", {"checkout", "-q", "--detach"});
    sub_git(fx.top, {"submodule", "add", "-q", fx.plain.path_text(), "ghost"});
    fx.top.git({"commit", "-q", "-m", "ghost"});
    // The work tree is emptied but the gitlink stays committed, which gives git's '-' flag.
    fx.top.git({"submodule", "deinit", "-q", "-f", "ghost"});

    const auto rows = rows_of(fx.top);
    const auto oracle = git_status(fx.top);
    ASSERT_EQ(rows.size(), oracle.size());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        ASSERT_TRUE(oracle.contains(row.path));
        const auto& [flag, commit] = oracle.at(row.path);
        const char* expected = flag == '-' ? git::kNotSetUp : flag == '+' ? git::kMoved : git::kInSync;
        EXPECT_EQ(row.state, expected);
        // For '-' git prints the recorded commit, as nothing is checked out; for the other flags
        // it prints the checked-out one.
        EXPECT_EQ(flag == '-' ? row.recorded : row.checked_out, commit);
    }
    // Rows come in path order with a nested submodule right after its parent, which the fixed
    // indexes here rely on.
    EXPECT_EQ(rows[0].path, "ghost");
    EXPECT_EQ(rows[0].checked_out, std::nullopt);
    EXPECT_EQ(rows[1].path, "libs/core");
    EXPECT_EQ(rows[2].path, "libs/core/vendor");
    EXPECT_EQ(rows[2].depth, 2u);
    EXPECT_EQ(rows[3].path, "plain");
    EXPECT_EQ(rows[3].behind, 1u);
    EXPECT_EQ(rows[3].url, fx.plain.path_text());
    EXPECT_EQ(rows_of(fx.top), rows);
}

TEST(ReadSubmodules, AheadCountsSurviveOwnChanges) {
    Superproject fx;
    fx.in("plain", {"checkout", "-q", "HEAD~2"});
    // With -a the gitlink is committed at HEAD~2, so going back to main puts plain two commits
    // ahead of its record.
    fx.top.git({"commit", "-q", "-am", "plain back"});
    fx.in("plain", {"checkout", "-q", "main"});
    auto plain = rows_of(fx.top).back();
    EXPECT_EQ(plain.state, git::kMoved);
    EXPECT_EQ(plain.ahead, 2u);
    EXPECT_EQ(plain.behind, 0u);

    morvik::test::write_file(fx.top.path() / "plain" / "new.txt", "new\n");
    plain = rows_of(fx.top).back();
    // An untracked file is enough to turn moved into changed, and the count of 2 must stay.
    EXPECT_EQ(plain.state, git::kChanged);
    EXPECT_EQ(plain.ahead, 2u);
}

TEST(ReadSubmodules, EdgeCases) {
    EXPECT_TRUE(rows_of(TempRepo::with_commits(1)).empty());

    auto sub = TempRepo::with_commits(1);
    auto top = TempRepo::with_commits(1);
    sub_git(top, {"submodule", "add", "-q", sub.path_text(), "only-staged"});
    const auto rows = rows_of(top);
    ASSERT_EQ(rows.size(), 1u);
    // The gitlink is in the index but not in HEAD, so recorded follows HEAD.
    EXPECT_EQ(rows[0].recorded, std::nullopt);
    EXPECT_EQ(rows[0].state, git::kMoved);
    EXPECT_EQ(rows[0].name, "only-staged");

    EXPECT_EQ(git::list_submodules("").error(), "path must not be empty");
}

TEST(ReadSubmodules, ANeverClonedSubmoduleIsNotSetUp) {
    Superproject fx;
    morvik::test::TempDir dir;
    // A plain clone doesn't fetch submodules: the gitlinks are there, their repositories aren't.
    morvik::test::run_git(dir.path(), {"clone", "-q", fx.top.path_text(), "copy"});
    auto rows = git::list_submodules((dir / "copy").string());
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);  // no nested rows under a submodule that is not set up
    EXPECT_EQ((*rows)[0].state, git::kNotSetUp);
    EXPECT_TRUE((*rows)[0].recorded.has_value());
    EXPECT_EQ((*rows)[0].checked_out, std::nullopt);
    EXPECT_EQ((*rows)[0].ahead + (*rows)[0].behind, 0u);
}

// `git rm` of a submodule never set up takes its gitlink out of the index and its section out of
// .gitmodules, and the configuration never named it; until the commit, git lists it as a deleted
// submodule, and so does the table, with HEAD's commit.
TEST(ReadSubmodules, ASubmoduleRemovedButNotCommittedIsListed) {
    Superproject fx;
    morvik::test::TempDir dir;
    morvik::test::run_git(dir.path(), {"clone", "-q", fx.top.path_text(), "copy"});
    const auto copy = dir / "copy";
    const std::string recorded = morvik::test::run_git(copy, {"rev-parse", "HEAD:plain"}).substr(0, 40);
    morvik::test::run_git(copy, {"rm", "-q", "plain"});
    // Both changes are staged and HEAD still has the gitlink, the condition this test is about.
    ASSERT_EQ(morvik::test::run_git(copy, {"status", "--porcelain"}), "M  .gitmodules\nD  plain\n");
    auto rows = git::list_submodules(copy.string());
    ASSERT_TRUE(rows.has_value()) << rows.error();
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].path, "libs/core");
    const auto& plain = (*rows)[1];
    EXPECT_EQ(plain.path, "plain");
    EXPECT_EQ(plain.name, "plain");
    EXPECT_EQ(plain.recorded, recorded);
    EXPECT_EQ(plain.checked_out, std::nullopt);
    EXPECT_EQ(plain.state, git::kNotSetUp);
    // libs/core was never set up in the clone either, so it counts along with the removed plain.
    EXPECT_EQ(git::repo_status(copy.string())->submodules_out, 2u);
}

TEST(ReadSubmodules, TheStatusCountsSubmodulesOutOfStep) {
    Superproject fx;
    EXPECT_EQ(git::repo_status(fx.top.path_text())->submodules_out, 0u);
    fx.in("plain", {"checkout", "-q", "HEAD~1"});
    morvik::test::write_file(fx.top.path() / "libs/core/vendor/new.txt", "new\n");
    // plain moved; vendor changed, and with it libs/core, whose work tree holds vendor
    EXPECT_EQ(git::repo_status(fx.top.path_text())->submodules_out, 3u);
}

}  // namespace
}  // namespace morvik::submodules
