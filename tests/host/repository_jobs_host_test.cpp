// The repository jobs through the headless host, as the window drives them: a clone over a git
// daemon added to the library and opened, then a pull of every branch, a tag push and a remote
// check of the clone, each ending with one final event.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/git_daemon.hpp"
#include "support/host_event_stream.hpp"
#include "support/running_host.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = nlohmann::ordered_json;

// Every kind but these two ends a job, so "cloned" and "checked" count as endings without being
// named here.
bool is_final(const Json& event) {
    return event["kind"] != "progress" && event["kind"] != "question";
}

// Members are destroyed from the last up: the stream goes before the host it listens to, then the
// daemon, and the two folders last, once nothing started here uses them. The pointers are filled
// in the constructor body because the served repository must exist before the daemon starts.
struct HostJobs {
    TempDir dir;
    TempDir served;
    std::unique_ptr<GitDaemon> daemon;
    std::unique_ptr<RunningHost> host;
    std::unique_ptr<HostEventStream> stream;

    HostJobs() {
        run_git(served.path(), {"init", "-q", "--bare", "-b", "main", "project.git"});
        // The bare repository starts without a branch, so this push gives the later clone a main
        // to check out.
        TempRepo::with_commits(2).git({"push", "-q", (served / "project.git").string(), "main"});
        daemon = std::make_unique<GitDaemon>(served.path());
        std::filesystem::create_directories(dir / "data");
        host = std::make_unique<RunningHost>(dir / "data", dir / "host.log");
        stream = std::make_unique<HostEventStream>(*host);
    }

    // A status other than 200 marks the test as failed but does not stop it: the body is still
    // parsed, and one that is not JSON throws.
    Json call(const std::string& command, const Json& record) const {
        auto reply = host->invoke(command, record.dump());
        EXPECT_EQ(reply.status, "200") << command << ": " << reply.body;
        return Json::parse(reply.body);
    }

    // Starts the job and answers its events, the one final event last.
    std::vector<Json> run(const std::string& command, Json record) const {
        // The record is a copy, so these two keys, which every job here is started with, stay out
        // of the caller's value.
        record["sshKeyPath"] = nullptr;
        record["useAgent"] = false;
        const std::string id = call(command, record).get<std::string>();
        // The stream carries the events of every job, so they are narrowed to this id. The same
        // filter runs inside the wait and once more on what the wait returns.
        auto of_job = [&](const std::vector<HostEvent>& received) {
            std::vector<Json> found;
            for (const auto& event : received)
                if (event.name == "job-event" && event.payload["job_id"] == id)
                    found.push_back(event.payload["event"]);
            return found;
        };
        // The wait holds until the newest event of this job is a final one; the test for empty
        // comes first because back() needs an element.
        auto events = of_job(stream->wait_until([&](const auto& received) {
            auto found = of_job(received);
            return !found.empty() && is_final(found.back());
        }));
        // A job that had sent two endings by now would fail here, even though the wait was
        // satisfied.
        EXPECT_EQ(std::count_if(events.begin(), events.end(), is_final), 1);
        return events;
    }
};

TEST(RepositoryJobsThroughTheHost, AClonedRepositoryLandsInTheLibraryAndItsJobsRun) {
    HostJobs jobs;
    ASSERT_TRUE(jobs.host->is_serving()) << jobs.host->log();
    const std::string dest = (jobs.dir / "clones" / "project").string();
    auto cloned = jobs.run("start_clone_job",
                           {{"url", jobs.daemon->url("project.git")}, {"dest", dest}, {"submodules", false}});
    // Comparing the dumped text checks the order of the keys as well as their values, since the
    // ordered type keeps them as they were received.
    EXPECT_EQ(cloned.front().dump(), R"({"kind":"progress","message":"Connecting…"})");
    ASSERT_EQ(cloned.back()["kind"], "cloned") << cloned.back().dump();
    EXPECT_EQ(cloned.back()["path"], dest);

    // The window adds the cloned folder to the library on "cloned", then opens it.
    Json library = jobs.call("create_profile", {{"name", "Work"}, {"color", "#a6e3a1"}});
    // The data folder began empty, so the first profile in the reply is the one just created.
    const std::string profile = library["profiles"][0]["id"];
    library = jobs.call("add_repository", {{"profileId", profile}, {"projectId", nullptr}, {"path", dest}});
    ASSERT_EQ(library["repos"].size(), 1u);
    EXPECT_EQ(library["repos"][0]["path"], dest);
    EXPECT_EQ(jobs.call("open_repository", {{"path", dest}})["path"], dest);

    // A second repository pushes one commit straight to the served folder by its path. The clone
    // is now one commit behind on main, which is the 1 in "main (1)" below.
    TempRepo other = TempRepo::empty();
    other.git({"pull", "-q", (jobs.served / "project.git").string(), "main"});
    other.write("more.txt", "more");
    other.commit_all("more");
    other.git({"push", "-q", (jobs.served / "project.git").string(), "main"});
    auto pulled = jobs.run("start_pull_all_job", {{"repoPath", dest}});
    EXPECT_EQ(pulled.front()["message"], "Pulling every branch…");
    EXPECT_EQ(pulled.back()["message"], "Pulled 1 branch: main (1).");
    // The clone has no commits of its own, so a fast-forward is enough to bring more.txt into its
    // working tree.
    EXPECT_EQ(pulled.back()["commands"],
              Json::array({"git fetch origin", "git merge --ff-only origin/main"}));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path{dest} / "more.txt"));

    // The tag exists only in the clone until the job runs; ls-remote then asks the daemon, so
    // finding it there shows that it arrived.
    run_git(dest, {"tag", "v1"});
    auto tagged = jobs.run("start_push_tag_job", {{"repoPath", dest}, {"tag", "v1"}, {"remote", "origin"}});
    EXPECT_EQ(tagged.back()["message"], "Pushed tag v1 to origin.");
    EXPECT_NE(run_git(dest, {"ls-remote", "origin"}).find("refs/tags/v1"), std::string::npos);

    auto checked = jobs.run("start_check_job", {{"repoPath", dest}, {"remote", nullptr}});
    ASSERT_EQ(checked.back()["kind"], "checked") << checked.back().dump();
    EXPECT_EQ(checked.back()["commands"], Json::array({"git ls-remote origin"}));
    // The check must come after the tag push: the stored result can name v1 only because the
    // server has it by then.
    EXPECT_NE(read_file(jobs.dir / "data" / "remote-checks.json").find("\"v1\""), std::string::npos);
}

}  // namespace
}  // namespace morvik::test
