/*
 * Runs the conflict commands by name through the command table, against a real repository stopped
 * in a text conflict in a.txt. Each call is built as a JSON record, handed to a runtime and waited
 * for, and the test then compares the JSON reply with what git reports about the index and the
 * working tree. The writing commands claim the repository in the job registry of an AppState that
 * the tests and the handlers share, so a test can hold that claim itself to provoke a refusal.
 */
#include "commands/changes/conflict_commands.hpp"

#include <gtest/gtest.h>

#include "commands/command_test_app.hpp"
#include "commands/dispatch/runtime.hpp"
#include "commands/table/command_table.hpp"
#include "conflicts/conflict_fixture.hpp"
#include "jobs/job_registry.hpp"

namespace morvik::test {
namespace {

using commands::ReplyStatus;

// Each test gets its own conflicted repository, app, state and runtime, so an index changed by one
// test does not reach the next.
class ConflictCommands : public ::testing::Test {
protected:
    // The registry must exist before the first command claims the repository. The state is handed
    // over as a shared pointer, so the handlers work on the same object the tests look at.
    void SetUp() override {
        state->jobs = jobs::new_job_registry();
        app.registry().manage(state);
    }

    // Sends one command and blocks until its reply is there. The text in more goes straight after
    // the path, so it must be empty or begin with a comma: with ,"file":"a.txt" the record becomes
    // {"path":"...","file":"a.txt"}.
    commands::Reply call(std::string name, const std::string& more) {
        auto record = R"({"path":)" + quoted(repo.path_text()) + more + "}";
        auto [command_call, future] = make_call(app, std::move(name), record);
        commands::invoke_handler(std::move(command_call), runtime);
        return wait_for(future).reply;
    }
    // Going through the JSON writer escapes line breaks, quotes and backslashes, which file
    // contents and paths may contain.
    static std::string quoted(const std::string& text) {
        return json::write_json(json::Value::from_string(text), json::Layout::Compact);
    }
    // Begins with the comma that call expects. The key is inserted without escaping, so it has to
    // be a plain word.
    static std::string file_and(const std::string& file, const std::string& key, const std::string& value) {
        return R"(,"file":)" + quoted(file) + ",\"" + key + "\":" + quoted(value);
    }
    // One line for each index entry of the file: several while it is in conflict, a single one
    // with stage 0 once it is resolved.
    std::string stages(const std::string& file) { return repo.git({"ls-files", "-s", "--", file}); }

    TempRepo repo = text_conflict();
    TestApp app;
    std::shared_ptr<app::AppState> state = std::make_shared<app::AppState>();
    // Declared last and so destroyed first, before the state, the app and the repository that its
    // handlers use.
    commands::Runtime runtime{{.workers = 2, .blocking_threads = 1}};
};

TEST_F(ConflictCommands, AreAsynchronousRows) {
    for (const char* name :
         {"conflict_file", "resolve_conflict", "save_conflict_result", "take_conflict_side"}) {
        SCOPED_TRACE(name);
        const commands::Command* row = commands::find_command(name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->path, commands::Path::Async);
    }
}

TEST_F(ConflictCommands, ConflictFileAnswersTheRecordInItsKeyOrder) {
    auto reply = call("conflict_file", R"(,"file":"a.txt")");
    ASSERT_EQ(reply.status, ReplyStatus::Success) << reply.json;
    // Only the start and the end of the record are compared, because the commit ids in between
    // differ from run to run.
    EXPECT_TRUE(reply.json.starts_with(R"({"path":"a.txt","kind":"text","ours":{"label":"main","commit":")"))
        << reply.json;
    EXPECT_NE(reply.json.find(R"("eol":"\n","final_newline":true,"saved":null})"), std::string::npos)
        << reply.json;
}

// Saving writes a draft and leaves the index alone; resolving writes the file and stages it.
TEST_F(ConflictCommands, SavingKeepsTheConflictAndResolvingStagesTheResult) {
    auto conflicted = stages("a.txt");
    // Two rounds, so that saving over an earlier draft is covered too.
    for (const char* content : {"one\nfirst try\nthree\n", "one\nsettled\nthree\n"}) {
        auto saved = call("save_conflict_result", file_and("a.txt", "content", content));
        ASSERT_EQ(saved.status, ReplyStatus::Success) << saved.json;
        EXPECT_EQ(saved.json, R"({"message":"Saved a.txt.","commands":[]})");
        // The conflict entries must be the same as before the first save. Were they replaced, git
        // would take the file as resolved.
        EXPECT_EQ(stages("a.txt"), conflicted);
    }
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "UU a.txt\n");

    auto resolved = call("resolve_conflict", file_and("a.txt", "content", "one\nresolved\nthree\n"));
    ASSERT_EQ(resolved.status, ReplyStatus::Success) << resolved.json;
    EXPECT_EQ(resolved.json, R"({"message":"Resolved a.txt.","commands":["git add -- a.txt"]})");
    // Git prints the 40 digits of the hash and a line break; substr cuts the break off.
    auto blob = repo.git({"hash-object", "a.txt"}).substr(0, 40);
    // Stage 0 with the hash of the file on disk: the conflict is gone and what was staged is what
    // was written.
    EXPECT_EQ(stages("a.txt"), "100644 " + blob + " 0\ta.txt\n");
    EXPECT_EQ(read_file(repo.path() / "a.txt"), "one\nresolved\nthree\n");
}

TEST_F(ConflictCommands, ResolvingWithALockedIndexLeavesTheFileAsItWas) {
    const auto lock = repo.path() / ".git" / "index.lock";
    // Git creates this file while it changes the index and refuses to start when it is already
    // there, so an empty one is enough to block staging.
    write_file(lock, "");
    const auto before = read_file(repo.path() / "a.txt");
    auto resolved = call("resolve_conflict", file_and("a.txt", "content", "one\nresolved\nthree\n"));
    EXPECT_EQ(resolved.json, error_json("unable to create '" + lock.string() +
                                        "': File exists: another git program may be running in this "
                                        "repository; when none is, remove that file and try again"));
    // The new content must not stay on disk when it could not be staged, or the file would be
    // changed behind an error reply.
    EXPECT_EQ(read_file(repo.path() / "a.txt"), before);
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "UU a.txt\n");
}

TEST_F(ConflictCommands, TakingASideAnswersTheSideWord) {
    // The side is matched with its case, so "Theirs" is refused and the conflict is still there
    // for the next call.
    auto refused = call("take_conflict_side", file_and("a.txt", "side", "Theirs"));
    EXPECT_EQ(refused.json, error_json("no such side: Theirs"));
    auto taken = call("take_conflict_side", file_and("a.txt", "side", "theirs"));
    ASSERT_EQ(taken.status, ReplyStatus::Success) << taken.json;
    EXPECT_EQ(taken.json, R"({"message":"Resolved a.txt: took theirs.","commands":)"
                          R"(["git checkout --theirs -- a.txt && git add -- a.txt"]})");
    // This listing shows unmerged entries only, so empty output means that no conflict is left.
    EXPECT_EQ(repo.git({"ls-files", "-u"}), "");
}

TEST_F(ConflictCommands, RefuseWritesOutsideTheConflictsAndWriteNothing) {
    // Untracked and without a conflict, so it must not be overwritten by a command meant for
    // conflicts.
    repo.write("clean.txt", "clean\n");
    auto climbing = call("resolve_conflict", file_and("../a.txt", "content", "x\n"));
    EXPECT_EQ(climbing.json, error_json("not a path inside the repository: ../a.txt"));
    auto clean = call("resolve_conflict", file_and("clean.txt", "content", "x\n"));
    EXPECT_EQ(clean.json, error_json("clean.txt has no conflict to resolve"));
    // The path lies below the repository folder, but inside .git, and is refused with the same
    // words as one that climbs out.
    auto hooks = call("save_conflict_result", file_and(".git/hooks/pre-commit", "content", "x\n"));
    EXPECT_EQ(hooks.json, error_json("not a path inside the repository: .git/hooks/pre-commit"));
    EXPECT_EQ(read_file(repo.path() / "clean.txt"), "clean\n");
    EXPECT_FALSE(std::filesystem::exists(repo.path() / ".git" / "hooks" / "pre-commit"));
    // The conflict is still open and clean.txt still untracked, so none of the three refusals
    // touched the index.
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "UU a.txt\n?? clean.txt\n");
}

TEST_F(ConflictCommands, ABusyRepositoryIsRefusedAndEveryOutcomeReleasesTheClaim) {
    // Claimed at the registry itself, so the test has to release it by hand further down.
    auto held = state->jobs->claim_repository(repo.path_text());
    ASSERT_TRUE(held.has_value());
    for (const char* name : {"save_conflict_result", "resolve_conflict"}) {
        auto busy = call(name, file_and("a.txt", "content", "x\n"));
        EXPECT_EQ(busy.json, error_json("a job is already running for " + repo.path_text()));
    }
    auto busy = call("take_conflict_side", file_and("a.txt", "side", "ours"));
    EXPECT_EQ(busy.json, error_json("a job is already running for " + repo.path_text()));
    EXPECT_EQ(call("conflict_file", R"(,"file":"a.txt")").status, ReplyStatus::Success);  // no claim
    state->jobs->release_repository(*held);
    // The refused commands must have left the conflict in place; the calls below need it.
    EXPECT_NE(repo.git({"ls-files", "-u"}), "");

    // An unknown side fails. The next call succeeds only if that failure gave the claim back, and
    // the last line checks the same after a success.
    EXPECT_EQ(call("take_conflict_side", file_and("a.txt", "side", "both")).status, ReplyStatus::Failure);
    EXPECT_EQ(call("take_conflict_side", file_and("a.txt", "side", "ours")).status, ReplyStatus::Success);
    EXPECT_TRUE(state->jobs->claim_repository(repo.path_text()).has_value());  // released again
}

}  // namespace
}  // namespace morvik::test
