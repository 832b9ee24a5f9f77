/*
 * Runs the submodule commands by name on a temporary repository that holds a second one as
 * submodule `lib`, and compares the exact JSON of the replies. It also checks how a path is
 * matched to a stored repository entry, and that a checkout which changes the recorded submodule
 * commit moves the submodule's folder along.
 */
#include "commands/jobs/submodule_commands.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/changing_command_fixture.hpp"
#include "commands/dispatch/library_repo_for_path.hpp"
#include "submodules/submodule_fixture.hpp"

namespace morvik::test {
namespace {

using commands::ReplyStatus;

using SubmoduleCommands = RepositoryCommandTest;

TEST_F(SubmoduleCommands, ListSubmodulesRepliesWithRowsInTheirKeyOrder) {
    auto sub = TempRepo::with_commits(1);
    submodules::test::sub_git(repo, {"submodule", "add", "-q", sub.path_text(), "lib"});
    repo.git({"commit", "-q", "-m", "lib"});
    auto answer = call("list_submodules");
    ASSERT_EQ(answer.reply.status, ReplyStatus::Success) << answer.reply.json;
    // rev-parse ends its output with a line break; the cut keeps the 40 hex digits. A freshly
    // added submodule has the same commit recorded and checked out, hence one id for both.
    const std::string id = sub.git({"rev-parse", "HEAD"}).substr(0, 40);
    EXPECT_EQ(answer.reply.json, R"([{"path":"lib","name":"lib","url":")" + sub.path_text() +
                                     R"(","depth":1,"recorded":")" + id + R"(","checked_out":")" + id +
                                     R"(","state":"in_sync","ahead":0,"behind":0}])");
}

TEST_F(SubmoduleCommands, SubmoduleCommitsClampsTheLimit) {
    auto sub = TempRepo::with_commits(3);
    submodules::test::sub_git(repo, {"submodule", "add", "-q", sub.path_text(), "lib"});
    // EXPECT rather than ASSERT, because the lambda returns a value and ASSERT can only leave a
    // void function.
    auto count = [&](const std::string& limit) {
        auto answer = call("submodule_commits", R"(,"subPath":"lib")" + limit);
        EXPECT_EQ(answer.reply.status, ReplyStatus::Success) << answer.reply.json;
        return nlohmann::json::parse(answer.reply.json).size();
    };
    EXPECT_EQ(count(""), 3u);
    // Zero is raised to 1, while 5000 is accepted and yields the three commits there are.
    EXPECT_EQ(count(R"(,"limit":0)"), 1u);
    EXPECT_EQ(count(R"(,"limit":5000)"), 3u);
}

TEST(LibraryRepoForPath, TheInnermostFolderAtASeparatorWins) {
    using commands::library_repo_for_path;
    using commands::normalize_slashes;
    std::vector<library::RepoEntry> repos(4);
    repos[0].path = "/w/app";
    repos[1].path = "/w/app/libs/core";
    repos[2].path = "/w/app/";
    repos[3].path = "/w/other";
    EXPECT_EQ(normalize_slashes("C:\\w\\app\\//"), "C:/w/app");
    EXPECT_EQ(normalize_slashes("//"), "");
    EXPECT_EQ(library_repo_for_path(repos, "/w/app/libs/core/x"), &repos[1]);
    EXPECT_EQ(library_repo_for_path(repos, "/w/app/src"), &repos[2]);  // longer stored path
    // A plain prefix test would match `/w/app` here; the match has to end at a separator.
    EXPECT_EQ(library_repo_for_path(repos, "/w/app2"), nullptr);
    EXPECT_EQ(library_repo_for_path(repos, "/W/other"), nullptr);
}

using SubmoduleFollowUp = ChangingCommandTest;

// The checkout's reply carries the follow-up as its note and its lines after the checkout's.
TEST_F(SubmoduleFollowUp, ACheckoutThatMovesAGitlinkBringsTheSubmoduleAlong) {
    auto sub = TempRepo::with_commits(2);
    submodules::test::sub_git(repo, {"submodule", "add", "-q", sub.path_text(), "lib"});
    repo.git({"commit", "-q", "-m", "lib"});
    repo.git({"branch", "old"});
    // `old` keeps the submodule's second commit and main now records its first, so switching to
    // `old` changes the gitlink.
    repo.git({"-C", "lib", "checkout", "-q", "HEAD~1"});
    repo.git({"commit", "-q", "-am", "lib back"});
    auto answer = call("checkout", R"(,"target":{"kind":"branch","name":"old"})");
    ASSERT_EQ(answer.reply.status, ReplyStatus::Success) << answer.reply.json;
    const std::string id = sub.git({"rev-parse", "main"}).substr(0, 7);
    EXPECT_EQ(answer.reply.json, R"({"branch":"old","head":")" + rev("old") +
                                     R"(","created":false,"unchanged":false,"commands":["git switch old",)"
                                     R"("git submodule update --init -- lib"],"note":"Submodules followed 1 )"
                                     R"(submodule: lib (to )" +
                                     id + R"()."})");
    // `git submodule status` puts `+` before a submodule whose checked-out commit differs from the
    // recorded one.
    EXPECT_EQ(repo.git({"submodule", "status"}).find('+'), std::string::npos);
}

}  // namespace
}  // namespace morvik::test
