// A repository job's final event, and the SSH settings an agent's job starts with.
#include "jobs/finish_job.hpp"

#include <gtest/gtest.h>

#include "jobs/job_test_app.hpp"
#include "jobs/publish_job_event.hpp"

namespace morvik::test {
namespace {

// Calls the closing and lookup functions directly, with no job running. Results go in as a success
// or an error and come out as events recorded under the given job id, so distinct ids keep the
// cases apart. The lookup reads an entry of the locked library and settles which key and agent
// setting a job gets.
TEST(FinishJob, PublishesSyncedOrFailed) {
    JobTestApp app;
    git::RepoSnapshot snapshot;
    snapshot.path = "/r";
    jobs::finish_job(app, "a", jobs::RepoJobResult{snapshot, {"Pushed main.", {"git push origin main"}}});
    jobs::finish_job(app, "b", fail("push failed: x"));
    auto synced = app.wait_for_final("a");
    EXPECT_EQ(synced["kind"], "synced");
    EXPECT_EQ(synced["snapshot"]["path"], "/r");
    EXPECT_EQ(synced["message"], "Pushed main.");
    EXPECT_EQ(synced["commands"], JobTestApp::Json::array({"git push origin main"}));
    EXPECT_EQ(app.wait_for_final("b").dump(), R"({"kind":"failed","error":"push failed: x"})");

    auto report = jobs::progress_reporter(app, "c");
    report("Cloning submodule lib…");
    EXPECT_EQ(app.wait_for_event("c", 0).dump(), R"({"kind":"progress","message":"Cloning submodule lib…"})");
}

TEST(JobRepository, ResolvesTheRepositorysSshSettings) {
    JobTestApp app;
    {
        // The block ends the lock before job_repository is called, which reads the same library.
        auto library = app.state().library.lock();
        library::Profile profile;
        profile.id = "p";
        profile.ssh_key_path = "/keys/profile";
        (*library)->profiles.push_back(profile);
        // Both entries share the profile and its key; they differ only in the agent flag set on
        // the first one below.
        for (const char* id : {"own", "inherits"}) {
            library::RepoEntry entry;
            entry.id = id;
            entry.profile_id = "p";
            entry.path = std::string("/") + id;
            (*library)->repos.push_back(entry);
        }
        (*library)->repos[0].use_agent = true;
    }
    auto own = jobs::job_repository(app, "own");
    ASSERT_TRUE(own.has_value()) << own.error();
    // Using the agent leaves the profile's key out.
    EXPECT_EQ(own->ssh_key_path, std::nullopt);
    EXPECT_TRUE(own->use_agent);
    auto inherits = jobs::job_repository(app, "inherits");
    ASSERT_TRUE(inherits.has_value()) << inherits.error();
    EXPECT_EQ(inherits->ssh_key_path, std::optional<std::string>{"/keys/profile"});
    EXPECT_FALSE(inherits->use_agent);
    EXPECT_EQ(jobs::job_repository(app, "gone").error(), "no repository with id gone");
}

}  // namespace
}  // namespace morvik::test
