// The fetch job's closing steps against a local remote: its final event and command line, and
// the stores whose locks are poisoned.
#include "jobs/fetch_job.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "jobs/job_registry.hpp"
#include "jobs/job_test_app.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

// Runs fetches from an upstream given by its path, so no SSH question interrupts them, and
// compares the final event with the state of the repository. The fixture starts a job and blocks
// until it ends. Poisoning a store beforehand makes the job fail at the point where it locks that
// store, which shows what was done before that point.
template <class T>
void poison(Locked<T>& store) {
    try {
        // The guard needs a name to live until the throw; unwinding then releases it during an
        // exception, which poisons the store.
        auto guard = store.lock();
        throw std::runtime_error("fault while the lock is held");
    } catch (const std::runtime_error&) {
    }
}

struct LocalFetch {
    TempRepo upstream = TempRepo::with_commits(2);
    TempRepo local = TempRepo::empty();
    JobTestApp app;
    LocalFetch() { local.git({"remote", "add", "origin", upstream.path_text()}); }

    JobTestApp::Json run(std::optional<std::string> key, bool use_agent) {
        auto id = jobs::spawn_fetch_job(jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path,
                                                       local.path_text(), std::move(key), use_agent});
        if (!id) throw std::runtime_error(id.error());
        auto final_event = app.wait_for_final(*id);
        EXPECT_EQ(app.events_of(*id).front()["message"], "Connecting…");
        return final_event;
    }
};

TEST(FetchJob, EndsWithTheSnapshotAndTheEquivalentCommandLine) {
    LocalFetch fetch;
    auto done = fetch.run("/home/me/.ssh/id work", false);
    ASSERT_EQ(done["kind"], "done") << done.dump();
    // The path has a space, so it is quoted inside the ssh command; quoting that command again
    // turns each inner ' into '\''.
    EXPECT_EQ(done["commands"],
              JobTestApp::Json::array(
                  {"GIT_SSH_COMMAND='ssh -i '\\''/home/me/.ssh/id work'\\'' -o IdentitiesOnly=yes' "
                   "git fetch origin"}));
    EXPECT_EQ(done["snapshot"]["remote_branches"], JobTestApp::Json::array({"origin/main"}));
    EXPECT_EQ(fetch.run("/home/me/.ssh/id", true)["commands"], JobTestApp::Json::array({"git fetch origin"}));
    // The repository was released before the final event.
    EXPECT_TRUE(fetch.app.state().jobs->claim_repository(fetch.local.path_text()).has_value());
}

TEST(FetchJob, FailsWithThePoisonedStoresText) {
    LocalFetch fetch;
    poison(fetch.app.state().remote_checks);
    EXPECT_EQ(fetch.run(std::nullopt, false).dump(),
              R"({"kind":"failed","error":"remote checks lock poisoned"})");
    // Fetched all the same: only the snapshot after it failed.
    EXPECT_EQ(fetch.local.git({"rev-parse", "origin/main"}), fetch.upstream.git({"rev-parse", "main"}));

    // A fresh fixture, as the first one already has origin/main and a poisoned store.
    LocalFetch unfetched;
    poison(unfetched.app.state().known_hosts_store);
    EXPECT_EQ(unfetched.run(std::nullopt, false).dump(),
              R"({"kind":"failed","error":"known hosts lock poisoned"})");
    // The known hosts store is locked before fetching, even for a local path, so no ref arrived.
    EXPECT_THROW(unfetched.local.git({"rev-parse", "--verify", "-q", "origin/main"}), std::exception);
}

}  // namespace
}  // namespace morvik::test
