// The busy guard of the changing commands: one operation per folder, the claim released on every
// way out.
#include "commands/dispatch/guarded_operation.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/app_state.hpp"
#include "commands/changes/commit_commands.hpp"
#include "commands/changes/staging_commands.hpp"
#include "jobs/job_registry.hpp"
#include "support/temp_repo.hpp"

namespace morvik::commands {
namespace {

using test::TempRepo;

// The commands under test take their claims from state.jobs, and run_guarded is handed it
// dereferenced, so the registry has to be set before either is called.
struct StateWithJobs {
    app::AppState state;
    StateWithJobs() { state.jobs = jobs::new_job_registry(); }
};

TEST(GuardedOperation, ASecondOperationOnTheFolderIsRefusedWhileTheFirstRuns) {
    StateWithJobs fixture;
    auto& state = fixture.state;
    auto repo = TempRepo::with_commits(1);
    repo.write("file1.txt", "changed\n");
    const std::string path = repo.path_text();
    // The second operation is called from inside the first, so the two overlap for certain without
    // another thread. This works because a taken claim is refused at once; one that waited would
    // hang here.
    auto outer = run_guarded(*state.jobs, path, [&]() -> Result<equiv::Outcome> {
        EXPECT_EQ(stage_paths(state, path, {"file1.txt"}).error(), "a job is already running for " + path);
        // The same folder spelled otherwise is the same claim.
        EXPECT_EQ(stage_paths(state, path + "/", {"file1.txt"}).error(),
                  "a job is already running for " + path + "/");
        return equiv::Outcome{"outer", {}};
    });
    ASSERT_TRUE(outer.has_value());
    // The call refused above succeeds once the outer operation has returned.
    EXPECT_TRUE(stage_paths(state, path, {"file1.txt"}).has_value());
}

TEST(GuardedOperation, TheClaimIsReleasedAfterAFailureAndAFault) {
    StateWithJobs fixture;
    auto& state = fixture.state;
    auto repo = TempRepo::with_commits(1);
    const std::string path = repo.path_text();
    // The first way out: an error returned as a Result.
    EXPECT_EQ(create_commit(state, path, "Fix", "", "Ada", "ada@example.com").error(),
              "nothing staged to commit");
    // The second way out: the exception passes through run_guarded to the caller, and the claim
    // has to be released as it does.
    EXPECT_THROW(run_guarded(*state.jobs, path, []() -> Result<int> { throw std::runtime_error("fault"); }),
                 std::runtime_error);
    repo.write("file1.txt", "changed\n");
    // Success here proves both releases, since a claim left by either call would be answered with
    // the busy error.
    ASSERT_TRUE(stage_paths(state, path, {"file1.txt"}).has_value());
    auto made = create_commit(state, path, "Fix", "", "Ada", "ada@example.com");
    ASSERT_TRUE(made.has_value()) << made.error();
    // The message is the new commit's full hash; the cut to 40 characters drops the newline git
    // prints after it.
    EXPECT_EQ(made->message, repo.git({"rev-parse", "HEAD"}).substr(0, 40));
    // The empty body adds no second -m.
    EXPECT_EQ(made->commands,
              std::vector<std::string>{"git -c user.name=Ada -c user.email=ada@example.com commit -m Fix"});
    EXPECT_TRUE(undo_commit(state, path).has_value());
}

}  // namespace
}  // namespace morvik::commands
