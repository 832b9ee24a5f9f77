// The branch, tag and ignore-pattern commands: replies built after the engine call, the claim.
#include "commands/changes/branch_commands.hpp"

#include <gtest/gtest.h>

#include "commands/changing_command_fixture.hpp"
#include "commands/dispatch/guarded_operation.hpp"

namespace morvik::test {
namespace {

using commands::ReplyStatus;

using BranchCommands = ChangingCommandTest;

// The extra fields begin with a comma because they are joined to a JSON record that call has
// already begun.
TEST_F(BranchCommands, CreateCommandsAnswerTheAcceptedNameAndTheirCommandLine) {
    // Name and start point are both trimmed, and the reply and the command line show the trimmed
    // forms.
    auto branch = call("create_branch", R"(,"name":" feature/x ","at":" HEAD ")");
    EXPECT_EQ(branch.reply.json, R"({"message":"feature/x","commands":["git branch feature/x HEAD"]})");
    // An empty message asks for a lightweight tag, for which the empty tagger fields do not
    // matter.
    auto tag =
        call("create_tag", R"(,"name":"v1","at":"main","message":"","taggerName":"","taggerEmail":"")");
    EXPECT_EQ(tag.reply.json, R"({"message":"v1","commands":["git tag v1 main"]})");
    // A message makes the tag annotated. The tagger is passed with -c, which applies to that
    // single git run and leaves the repository's configuration alone.
    auto annotated = call("create_tag", R"(,"name":"v2","at":"main","message":"Notes","taggerName":"Ada",)"
                                        R"("taggerEmail":"ada@example.com")");
    EXPECT_EQ(
        annotated.reply.json,
        R"({"message":"v2","commands":["git -c user.name=Ada -c user.email=ada@example.com tag -a v2 -m Notes main"]})");
    // The object type tells the two tags apart: v1 points straight at a commit, while v2 is a tag
    // object of its own. Git sorts the refs by name, so the order of the lines is fixed.
    EXPECT_EQ(
        repo.git({"for-each-ref", "--format=%(refname) %(objecttype)", "refs/heads/feature", "refs/tags"}),
        "refs/heads/feature/x commit\nrefs/tags/v1 commit\nrefs/tags/v2 tag\n");
}

TEST_F(BranchCommands, TheOtherCommandsAnswerTheEnginesOutcome) {
    repo.git({"branch", "topic"});
    EXPECT_EQ(call("rename_branch", R"(,"branch":"topic","name":"renamed")").reply.json,
              R"({"message":"Renamed topic to renamed.","commands":["git branch -m topic renamed"]})");
    // Having nothing to undo is a success with an empty command list, not an error; the empty list
    // of names below is treated the same way.
    EXPECT_EQ(call("untrack_branch", R"(,"branch":"renamed")").reply.json,
              R"({"message":"renamed tracks nothing.","commands":[]})");
    EXPECT_EQ(call("delete_branches", R"(,"names":[])").reply.json,
              R"({"message":"No branches to delete.","commands":[]})");
    EXPECT_EQ(call("track_branch", R"(,"branch":"renamed","upstream":"origin/main")").reply.json,
              error_json("no such remote branch: origin/main"));
    EXPECT_EQ(
        call("ignore_pattern", R"(,"pattern":"*.log","local":true)").reply.json,
        R"({"message":"Added *.log to .git/info/exclude.","commands":["printf '%s\\n' '*.log' >> .git/info/exclude"]})");
    EXPECT_EQ(call("delete_tag", R"(,"tag":"nope")").reply.json, error_json("no such tag: nope"));
    // Taken after the calls above, since from here on commands that change this repository are
    // refused.
    auto claim = commands::RepositoryClaim::take(*state->jobs, repo.path_text());
    ASSERT_TRUE(claim.has_value());
    EXPECT_EQ(call("delete_branch", R"(,"branch":"renamed")").reply.json,
              error_json("a job is already running for " + repo.path_text()));
    // The branch is still there after the refusal. The two leading spaces are git's mark for a
    // branch that is not checked out.
    EXPECT_EQ(repo.git({"branch", "--list", "renamed"}), "  renamed\n");
}

}  // namespace
}  // namespace morvik::test
