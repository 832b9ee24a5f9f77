/*
 * Checks the previews that tell what a cleanup, merge or reset would do. Each test first shapes
 * the branches with git, then compares the whole reply.
 */
#include "commands/reading/preview_commands.hpp"

#include <gtest/gtest.h>

#include "commands/repository_command_fixture.hpp"

namespace morvik::test {
namespace {

using PreviewCommands = RepositoryCommandTest;

TEST_F(PreviewCommands, CleanupPlanRepliesWithItsLists) {
    // The new branch points at main's commit, so it has nothing unique and counts as merged; main
    // is kept because it is checked out.
    repo.git({"branch", "old"});
    EXPECT_EQ(call("cleanup_plan").reply.json,
              R"({"candidates":[{"name":"old","unique":0,"reason":"merged into main"}],)"
              R"("kept":[{"name":"main","reason":"checked out here"}]})");
}

TEST_F(PreviewCommands, MergePreviewTakesAnAbsentOrNullTarget) {
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.commit_all("ahead");
    // Without a target the checked-out branch is used, so main has to be current again; with
    // feature current, the first two calls would find nothing to merge.
    repo.git({"checkout", "-q", "main"});
    const std::string fast_forward = R"({"kind":"fast_forward","commits":1})";
    EXPECT_EQ(call("merge_preview", R"(,"source":"feature")").reply.json, fast_forward);
    EXPECT_EQ(call("merge_preview", R"(,"target":null,"source":"feature")").reply.json, fast_forward);
    EXPECT_EQ(call("merge_preview", R"(,"target":"feature","source":"main")").reply.json,
              R"({"kind":"up_to_date"})");
}

TEST_F(PreviewCommands, ResetPreviewRepliesWithItsCounts) {
    std::string first = rev("HEAD");
    repo.commit_all("second");
    // The second commit is on no other branch, so it is both leaving and unique. No file was
    // written for it, so no file changes.
    EXPECT_EQ(call("reset_preview", R"(,"id":")" + first + "\"").reply.json,
              R"({"branch":"main","leaving":1,"unique":1,"changed_files":0})");
    EXPECT_EQ(call("reset_preview", R"(,"id":"nope")").reply.json, error_json("no such commit"));
}

}  // namespace
}  // namespace morvik::test
