// Jobs against git http-backend behind a server that wants a password: what a job answers when
// the server asks for one, and that a password written in the address stays out of the lines.
#include <gtest/gtest.h>

#include <stdexcept>

#include "jobs/clone_job.hpp"
#include "jobs/fetch_job.hpp"
#include "jobs/job_test_app.hpp"
#include "jobs/repo_job.hpp"
#include "support/git_http_server.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = JobTestApp::Json;

// The server is a pointer because it can start only in the constructor's body, after the bare
// repository has been made and filled. Being declared last, it is destroyed first, before the
// application and the folder it serves.
struct HttpFixture {
    TempDir served;
    TempDir target;
    JobTestApp app;
    std::unique_ptr<GitHttpServer> server;

    HttpFixture() {
        run_git(served.path(), {"init", "-q", "--bare", "-b", "main", "project.git"});
        // This push goes by file path and not over HTTP, so it needs no password. The temporary
        // repository is gone after this statement; its commit stays in `project.git`.
        TempRepo::with_commits(1).git({"push", "-q", (served / "project.git").string(), "main"});
        server = std::make_unique<GitHttpServer>(served.path(), "me:s3cret");
    }
    // The start holds a pointer to `app`, so a test waits for the job's final event before the
    // fixture goes out of scope.
    jobs::JobStart start(const std::string& path) {
        return jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path,
                              path, std::nullopt,     false};
    }
    std::string with_password(const std::string& password) const {
        auto url = server->url("project.git");
        return url.replace(url.find("//") + 2, 0, "me:" + password + "@");
    }
};

TEST(HttpRemote, SaysTheServerAskedForAPasswordItDoesNotStore) {
    HttpFixture fixture;
    TempRepo local = TempRepo::with_commits(1);
    local.git({"remote", "add", "origin", fixture.server->url("project.git")});
    auto id = jobs::spawn_fetch_job(fixture.start(local.path_text()));
    ASSERT_TRUE(id.has_value()) << id.error();
    // Comparing the whole dump also fails on any extra member of the event.
    EXPECT_EQ(
        fixture.app.wait_for_final(*id).dump(),
        R"({"kind":"failed","error":"fetch failed: the server asked for a password, which Morvik does not store"})");
}

TEST(HttpRemote, ClonesWithThePasswordOfTheAddressAndShowsItBlanked) {
    HttpFixture fixture;
    const std::string dest = (fixture.target / "project").string();
    auto id = jobs::spawn_clone_job(fixture.start(dest),
                                    jobs::CloneRequest{fixture.with_password("s3cret"), dest, false});
    ASSERT_TRUE(id.has_value()) << id.error();
    Json cloned = fixture.app.wait_for_final(*id);
    ASSERT_EQ(cloned["kind"], "cloned") << cloned.dump();
    // The expected command comes from the same helper with `***` as the password, so user, host
    // and path must still be shown.
    EXPECT_EQ(cloned["commands"], Json::array({"git clone '" + fixture.with_password("***") + "' " + dest}));
    EXPECT_EQ(cloned.dump().find("s3cret"), std::string::npos);
}

TEST(HttpRemote, PushesAndFetchesOverHttpWithoutAPassword) {
    HttpFixture fixture;
    // A second server on the same folder, started without credentials; both jobs below go through
    // this one.
    GitHttpServer open{fixture.served.path()};
    TempRepo local = TempRepo::with_commits(1);
    local.git({"remote", "add", "origin", open.url("project.git")});
    auto fetched = jobs::spawn_fetch_job(fixture.start(local.path_text()));
    ASSERT_TRUE(fetched.has_value()) << fetched.error();
    EXPECT_EQ(fixture.app.wait_for_final(*fetched)["kind"], "done");
    local.git({"branch", "feature"});
    auto pushed = jobs::spawn_repo_job(fixture.start(local.path_text()),
                                       jobs::PushJob{"feature", "origin", "feature", std::nullopt, false});
    ASSERT_TRUE(pushed.has_value()) << pushed.error();
    Json synced = fixture.app.wait_for_final(*pushed);
    EXPECT_EQ(synced["kind"], "synced") << synced.dump();
    // Asks the served repository itself, so the job's own report is not the only proof that the
    // branch arrived.
    EXPECT_EQ(run_git(fixture.served / "project.git", {"rev-parse", "feature"}),
              local.git({"rev-parse", "feature"}));
}

}  // namespace
}  // namespace morvik::test
