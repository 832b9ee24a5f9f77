// The checkout command: the target read by its kind, the reply without a note, the claim.
#include "commands/changes/checkout_commands.hpp"

#include <gtest/gtest.h>

#include "commands/changing_command_fixture.hpp"
#include "commands/dispatch/guarded_operation.hpp"
#include "jobs/job_registry.hpp"
#include "lfs/lfs_fixture.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {
namespace {

using commands::ReplyStatus;

using CheckoutCommands = ChangingCommandTest;

// The expected replies are compared whole, so a "note" key, even one set to null, would fail them.
TEST_F(CheckoutCommands, ChecksOutByKindAndRepliesWithoutANote) {
    repo.git({"branch", "topic"});
    // The unknown key "extra" has to be ignored, not refused.
    auto switched = call("checkout", R"(,"target":{"kind":"branch","name":"topic","extra":1})");
    ASSERT_EQ(switched.reply.status, ReplyStatus::Success) << switched.reply.json;
    EXPECT_EQ(switched.reply.json,
              R"({"branch":"topic","head":")" + rev("topic") +
                  R"(","created":false,"unchanged":false,"commands":["git switch topic"]})");
    // The branch is already checked out, so the reply says unchanged and lists no command, as none
    // was needed.
    auto again = call("checkout", R"(,"target":{"kind":"branch","name":"topic"})");
    EXPECT_EQ(again.reply.json, R"({"branch":"topic","head":")" + rev("topic") +
                                    R"(","created":false,"unchanged":true,"commands":[]})");
    // A commit target detaches HEAD even when a branch points to the same commit, so the branch in
    // the reply is null.
    auto detached = call("checkout", R"(,"target":{"kind":"commit","id":"HEAD"})");
    EXPECT_EQ(detached.reply.json,
              R"({"branch":null,"head":")" + rev("HEAD") +
                  R"(","created":false,"unchanged":false,"commands":["git switch --detach HEAD"]})");
    // "tag" is not an accepted kind, whatever name comes with it.
    EXPECT_EQ(call("checkout", R"(,"target":{"kind":"tag","name":"v1"})").reply.status, ReplyStatus::Failure);
}

TEST_F(CheckoutCommands, ABusyFolderIsRefusedAndAFailureReleasesTheClaim) {
    const std::string path = repo.path_text();
    // This failure has to come before the claim: taking the claim next succeeds only if the failed
    // checkout gave its own back.
    EXPECT_EQ(call("checkout", R"(,"target":{"kind":"branch","name":"nope"})").reply.json,
              error_json("no such branch: nope"));
    auto claim = commands::RepositoryClaim::take(*state->jobs, path);
    ASSERT_TRUE(claim.has_value());
    EXPECT_EQ(call("checkout", R"(,"target":{"kind":"branch","name":"main"})").reply.json,
              error_json("a job is already running for " + path));
}

TEST(CheckoutFollowUp, LfsFilesTheCheckoutWroteAsPointersGetTheirContent) {
    app::AppState state;
    // A default AppState has no job registry, and the checkout needs one to claim the folder.
    state.jobs = jobs::new_job_registry();
    TempRepo repo = lfs_repo();
    const std::string content = content_of(100 * 1024);
    // The file is committed on its own branch and main is checked out again, which takes big.bin
    // out of the working tree. The checkout under test then has to write it anew.
    repo.git({"switch", "-q", "-c", "big"});
    repo.write("big.bin", content);
    repo.commit_all("big");
    repo.git({"switch", "-q", "main"});
    auto checked_out = commands::run_checkout(state, repo.path_text(), git::BranchTarget{"big"});
    ASSERT_TRUE(checked_out.has_value()) << checked_out.error();
    // The second command is the follow-up that replaces the pointer with the content, and it is
    // reported along with the switch.
    EXPECT_EQ(checked_out->commands, (std::vector<std::string>{"git switch big", "git lfs checkout"}));
    EXPECT_EQ(checked_out->note, std::nullopt);
    EXPECT_EQ(read_file(repo.path() / "big.bin"), content);
    // The replaced file must not show up as modified, or the user would see a change right after a
    // checkout.
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
}

}  // namespace
}  // namespace morvik::test
