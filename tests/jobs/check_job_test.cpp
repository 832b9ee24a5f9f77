// The remote checks job against local remotes made by git: what each remote advertises recorded
// in remote-checks.json as the store reads it, and remotes that fail beside ones that answer.
#include "jobs/check_job.hpp"

#include <gtest/gtest.h>

#include "jobs/job_test_app.hpp"
#include "network/remote_checks.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = JobTestApp::Json;

// A server and a clone that has fallen behind it. The clone is made while the branch "feature"
// exists; afterwards the server deletes that branch and gains "unseen", so the clone still tracks
// something the server lacks.
struct CheckFixture {
    TempRepo server = TempRepo::with_commits(2);
    TempDir clones;
    std::filesystem::path local = clones / "local";
    JobTestApp app;

    CheckFixture() {
        server.git({"branch", "feature"});
        // An annotated tag is an object of its own that points at a commit, while "light" below
        // names its commit directly; the job has to report a commit for both.
        server.git({"tag", "-a", "-m", "two", "release-2"});
        server.git({"tag", "light", "HEAD~1"});
        run_git(clones.path(), {"clone", "-q", server.path_text(), local.string()});
        server.git({"branch", "-D", "feature"});
        server.git({"branch", "unseen"});
    }

    // Starts a check of one remote, or of all when none is named, and waits for its last event. A
    // job that can't start throws, so a returned event always comes from a job that ran.
    Json run(std::optional<std::string> remote) {
        // The job gets a pointer to the app, which therefore has to outlive it; waiting for the
        // final event before returning sees to that.
        auto id = jobs::spawn_check_job(jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path,
                                                       local.string(), std::nullopt, false},
                                        std::move(remote));
        if (!id) throw std::runtime_error(id.error());
        return app.wait_for_final(*id);
    }
};

TEST(CheckJob, RecordsWhatTheRemoteHasAndWhatItNoLongerHas) {
    CheckFixture fixture;
    auto checked = fixture.run(std::nullopt);
    ASSERT_EQ(checked["kind"], "checked") << checked.dump();
    EXPECT_EQ(checked["failures"], Json::array());
    EXPECT_EQ(checked["commands"], Json::array({"git ls-remote origin"}));

    auto stored = network::load_remote_checks(fixture.app.state().remote_checks_path);
    ASSERT_TRUE(stored.has_value()) << stored.error();
    // Checks are stored by repository path and then by remote name.
    const auto& check = stored->repos.at(fixture.local.string()).at("origin");
    EXPECT_GT(check.checked_at, 0u);
    // A missing branch is recorded with the commit the clone last saw on it. The new branch
    // "unseen" must not appear, as the clone never tracked it.
    EXPECT_EQ(check.missing,
              (std::map<std::string, std::string>{
                  {"feature", run_git(fixture.local, {"rev-parse", "origin/feature"}).substr(0, 40)}}));
    // release-2 is expected at the commit HEAD names and not at the id of the tag object.
    EXPECT_EQ(*check.tags, (std::map<std::string, std::string>{
                               {"light", fixture.server.git({"rev-parse", "HEAD~1"}).substr(0, 40)},
                               {"release-2", fixture.server.git({"rev-parse", "HEAD"}).substr(0, 40)}}));
    // The snapshot sent with the final event carries the same time as the stored file.
    EXPECT_EQ(checked["snapshot"]["remotes"][0]["checked_at"], check.checked_at);
}

TEST(CheckJob, AFailingRemoteIsAFailureAndTheOthersAreChecked) {
    CheckFixture fixture;
    // Adding a remote does not contact it, so the bad path first shows when the job runs.
    run_git(fixture.local, {"remote", "add", "gone", (fixture.clones / "nowhere").string()});
    auto checked = fixture.run(std::nullopt);
    // A remote that can't be reached doesn't fail the job: the kind stays "checked" and the
    // trouble is listed per remote.
    ASSERT_EQ(checked["kind"], "checked") << checked.dump();
    ASSERT_EQ(checked["failures"].size(), 1u);
    EXPECT_EQ(checked["failures"][0]["remote"], "gone");
    EXPECT_TRUE(checked["failures"][0]["error"].get<std::string>().starts_with("could not reach gone: "));
    // The command for the unreachable remote is left out; only the one that answered is listed.
    EXPECT_EQ(checked["commands"], Json::array({"git ls-remote origin"}));

    // An unknown name is reported in the same list of failures, from a job that did start, and
    // with no command run.
    auto unknown = fixture.run("upstream");
    ASSERT_EQ(unknown["failures"].size(), 1u);
    EXPECT_TRUE(unknown["failures"][0]["error"].get<std::string>().starts_with("no remote named upstream: "));
    EXPECT_EQ(unknown["commands"], Json::array());
}

TEST(CheckJob, ARepositoryWithoutRemotesChecksNothing) {
    TempRepo lonely = TempRepo::with_commits(1);
    JobTestApp app;
    auto id = jobs::spawn_check_job(jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path,
                                                   lonely.path_text(), std::nullopt, false},
                                    std::nullopt);
    ASSERT_TRUE(id.has_value());
    auto checked = app.wait_for_final(*id);
    EXPECT_EQ(checked["kind"], "checked");
    EXPECT_EQ(checked["failures"], Json::array());
    // With nothing to contact there is no progress to tell, so the final event is the only one.
    EXPECT_EQ(app.events_of(*id).size(), 1u);
}

}  // namespace
}  // namespace morvik::test
