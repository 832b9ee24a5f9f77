// The merge commands: a merge and its cancelling through the table, the flags left out, the
// library's always-merge-commit choice and the claim.
#include "commands/changes/merge_commands.hpp"

#include <gtest/gtest.h>

#include "commands/changing_command_fixture.hpp"
#include "commands/dispatch/guarded_operation.hpp"
#include "git/change_fixtures.hpp"
#include "library/inherited_settings.hpp"

namespace morvik::test {
namespace {

using commands::ReplyStatus;

using MergeCommands = ChangingCommandTest;

// Begins with a comma because it is appended to the other fields of a merge_into argument record.
constexpr const char* identity = R"(,"authorName":"Ada","authorEmail":"ada@example.com")";

TEST_F(MergeCommands, FlagsLeftOutFastForwardAndAConflictStartsThenAborts) {
    repo.git({"branch", "ahead"});
    repo.git({"switch", "-q", "ahead"});
    repo.write("ahead.txt", "ahead\n");
    repo.commit_all("ahead");
    repo.git({"switch", "-q", "main"});
    // Neither noFf nor startConflicts is sent, and the expected command is git merge --ff-only: a
    // missing noFf lets the branch fast-forward. The null target means the branch checked out,
    // here main.
    auto merged = call("merge_into", R"(,"target":null,"source":"ahead")" + std::string{identity});
    ASSERT_EQ(merged.reply.status, ReplyStatus::Success) << merged.reply.json;
    EXPECT_EQ(
        merged.reply.json,
        R"({"message":"Fast-forwarded main to ahead (1 commit).","commands":["git merge --ff-only ahead"]})");

    // The helper is used for the conflicting branches it builds. Its own merge is aborted at once,
    // so that merge_into starts with no merge in progress and meets the conflict in file1.txt by
    // itself.
    start_conflicted_merge(repo);
    repo.git({"merge", "--abort"});
    auto refused = call("merge_into", R"(,"source":"other")" + std::string{identity});
    EXPECT_EQ(refused.reply.json,
              error_json("merging other into main conflicts in file1.txt: start it to resolve them. Nothing "
                         "changed."));
    // A null noFf is taken like one left out. With startConflicts the conflict refused above is a
    // success: the merge is left in progress for the user to resolve.
    auto started =
        call("merge_into", R"(,"source":"other","startConflicts":true,"noFf":null)" + std::string{identity});
    ASSERT_EQ(started.reply.status, ReplyStatus::Success) << started.reply.json;
    // UU is git's mark for a path changed on both sides and not yet resolved, so the merge really
    // is under way.
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "UU file1.txt\n");
    auto aborted = call("abort_merge");
    EXPECT_EQ(
        aborted.reply.json,
        R"({"message":"Aborted the merge: everything is back as it was before it.","commands":["git merge --abort"]})");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
}

TEST_F(MergeCommands, TheAlwaysMergeCommitSettingMakesAMergeCommitOfAFastForward) {
    library::Library lib;
    lib.profiles.push_back({.id = "p", .name = "Work", .always_merge_commit = true});
    lib.repos.push_back({.id = "r", .profile_id = "p", .name = "repo", .path = repo.path_text()});
    const bool no_ff = library::merge_commit_for(lib, "r");
    ASSERT_TRUE(no_ff);
    repo.git({"branch", "ahead"});
    repo.git({"switch", "-q", "ahead"});
    repo.write("ahead.txt", "ahead\n");
    repo.commit_all("ahead");
    repo.git({"switch", "-q", "main"});
    // The function is called directly, with the setting already resolved to a bool and passed as
    // the last argument.
    auto merged = commands::merge_into(*state, repo.path_text(), std::nullopt, "ahead", "Ada",
                                       "ada@example.com", std::nullopt, no_ff);
    ASSERT_TRUE(merged.has_value()) << merged.error();
    EXPECT_TRUE(merged->message.starts_with("Merged ahead into main as ")) << merged->message;
    // %P prints the parents of main's tip. Two of them, the old main first and then ahead, prove a
    // merge commit; a fast-forward would have left main on ahead itself, which has a single
    // parent.
    EXPECT_EQ(repo.git({"log", "-1", "--format=%P", "main"}), rev("main~1") + " " + rev("ahead") + "\n");
}

TEST_F(MergeCommands, ABusyFolderIsRefused) {
    {
        // The claim lives until the inner brace closes. While it is held the busy error comes
        // before the look for a merge; after it the same call gets as far as finding none.
        auto claim = commands::RepositoryClaim::take(*state->jobs, repo.path_text());
        ASSERT_TRUE(claim.has_value());
        EXPECT_EQ(call("abort_merge").reply.json,
                  error_json("a job is already running for " + repo.path_text()));
    }
    EXPECT_EQ(call("abort_merge").reply.json, error_json("no merge is in progress"));
}

}  // namespace
}  // namespace morvik::test
