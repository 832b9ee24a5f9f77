// A password written in an address never reaches a job's texts: every job kind, with the address
// that holds it in each place a job reads one from, fails or half-succeeds, and none of its events
// carries the password, written out or decoded.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "jobs/check_job.hpp"
#include "jobs/clone_job.hpp"
#include "jobs/fetch_job.hpp"
#include "jobs/job_test_app.hpp"
#include "jobs/repo_job.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;
using Json = JobTestApp::Json;

// "Tok%33n" is "Tok3n" percent-encoded: neither spelling may show.
constexpr const char* written = "Tok%33nSecret";
constexpr const char* decoded = "Tok3nSecret";

// Addresses with the password that fail at once: nobody listens on port 9 of loopback, and the
// last is one libgit2 cannot read, whose error quotes it.
std::vector<std::string> secret_addresses() {
    return {fmt::format("http://ada:{}@127.0.0.1:9/project.git", written),
            fmt::format("ssh://ada:{}@127.0.0.1:9/project.git", written),
            fmt::format("http://ada:{}@[127.0.0.1/project.git", written)};
}

struct SecretFixture {
    TempDir served;
    fs::path bare = served / "taker.git";
    TempRepo local = TempRepo::with_commits(2);
    JobTestApp app;

    SecretFixture() {
        run_git(served.path(), {"init", "-q", "--bare", "-b", "main", bare.string()});
        local.git({"tag", "v1"});
    }

    jobs::JobStart start(const std::string& claim) {
        return jobs::JobStart{&app,  app.state().jobs, app.state().known_hosts_path,
                              claim, std::nullopt,     false};
    }

    // Every event of the job, whole.
    std::string events_of(const Result<std::string>& id) {
        if (!id) throw std::runtime_error(id.error());
        app.wait_for_final(*id);
        std::string all;
        for (const Json& event : app.events_of(*id)) all += event.dump() + "\n";
        return all;
    }
};

void expect_no_secret(const std::string& events) {
    EXPECT_EQ(events.find(decoded), std::string::npos) << events;
    EXPECT_EQ(events.find(written), std::string::npos) << events;
    EXPECT_EQ(events.find("Tok"), std::string::npos) << events;
}

// Jobs that read the remote "origin" of the repository.
const std::vector<std::pair<std::string, std::function<jobs::RepoJob()>>> origin_jobs = {
    {"pull", [] { return jobs::PullJob{"main"}; }},
    {"pull all", [] { return jobs::PullAllJob{}; }},
    {"push",
     [] {
         return jobs::PushJob{"main", "origin", "main", std::nullopt, false};
     }},
    {"push tag",
     [] {
         return jobs::PushTagJob{"v1", "origin"};
     }},
    {"delete branch",
     [] {
         return jobs::DeleteOnRemoteJob{"origin", "branch", "main"};
     }},
    {"delete tag",
     [] {
         return jobs::DeleteOnRemoteJob{"origin", "tag", "v1"};
     }},
    {"lfs pull", [] { return jobs::LfsPullJob{}; }},
    {"lfs locks", [] { return jobs::LfsLockJob{lfs::ListLocks{}}; }},
};

TEST(JobSecrets, NoJobSendsThePasswordOfTheRemoteAddress) {
    for (const std::string& address : secret_addresses()) {
        SecretFixture fixture;
        fixture.local.git({"remote", "add", "origin", address});
        fixture.local.write(".lfsconfig", "[lfs]\n\turl = " + address + "/info/lfs\n");
        fixture.local.write(".gitattributes", "*.bin filter=lfs diff=lfs merge=lfs -text\n");
        fixture.local.commit_all("lfs");
        const std::string path = fixture.local.path_text();
        SCOPED_TRACE(address);
        {
            SCOPED_TRACE("fetch");
            expect_no_secret(fixture.events_of(jobs::spawn_fetch_job(fixture.start(path))));
        }
        {
            SCOPED_TRACE("check");
            expect_no_secret(fixture.events_of(jobs::spawn_check_job(fixture.start(path), std::nullopt)));
        }
        for (const auto& [name, job] : origin_jobs) {
            SCOPED_TRACE(name);
            expect_no_secret(fixture.events_of(jobs::spawn_repo_job(fixture.start(path), job())));
        }
    }
}

// A push to several addresses names the one that did not take it.
TEST(JobSecrets, APushNamesTheAddressThatRefusedWithoutItsPassword) {
    for (const std::string& address : secret_addresses()) {
        SCOPED_TRACE(address);
        SecretFixture fixture;
        fixture.local.git({"remote", "add", "origin", fixture.bare.string()});
        fixture.local.git({"config", "--add", "remote.origin.pushurl", fixture.bare.string()});
        fixture.local.git({"config", "--add", "remote.origin.pushurl", address});
        const std::string path = fixture.local.path_text();
        for (const auto& [name, job] : std::vector<std::pair<std::string, jobs::RepoJob>>{
                 {"push", jobs::PushJob{"main", "origin", "main", std::nullopt, false}},
                 {"push tag", jobs::PushTagJob{"v1", "origin"}},
                 {"delete tag", jobs::DeleteOnRemoteJob{"origin", "tag", "v1"}}}) {
            SCOPED_TRACE(name);
            const std::string events = fixture.events_of(jobs::spawn_repo_job(fixture.start(path), job));
            EXPECT_NE(events.find("didn't take it"), std::string::npos) << events;
            expect_no_secret(events);
        }
    }
}

// The clone's own address, and that of a submodule the clone or the update job fetches.
TEST(JobSecrets, NeitherACloneNorASubmoduleUpdateSendsThePassword) {
    for (const std::string& address : secret_addresses()) {
        SCOPED_TRACE(address);
        SecretFixture fixture;
        {
            SCOPED_TRACE("clone");
            const std::string dest = (fixture.served / "clone").string();
            expect_no_secret(
                fixture.events_of(jobs::spawn_clone_job(fixture.start(dest), {address, dest, false})));
        }
        TempRepo library = TempRepo::with_commits(1);
        TempRepo top = TempRepo::with_commits(1);
        top.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", library.path_text(), "lib"});
        top.git({"config", "-f", ".gitmodules", "submodule.lib.url", address});
        top.commit_all("library");
        const std::string copy = (fixture.served / "top").string();
        run_git(fixture.served.path(), {"clone", "-q", top.path_text(), copy});
        {
            SCOPED_TRACE("update submodules");
            expect_no_secret(
                fixture.events_of(jobs::spawn_repo_job(fixture.start(copy), jobs::UpdateSubmodulesJob{{}})));
        }
        {
            SCOPED_TRACE("clone with submodules");
            const std::string dest = (fixture.served / "recursive").string();
            const std::string events =
                fixture.events_of(jobs::spawn_clone_job(fixture.start(dest), {top.path_text(), dest, true}));
            EXPECT_NE(events.find("\"cloned\""), std::string::npos) << events;
            expect_no_secret(events);
        }
    }
}

}  // namespace
}  // namespace morvik::test
