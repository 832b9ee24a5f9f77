// A stop of the program in each step of a clone, over git daemon, HTTP and SSH: the clone ends at
// once, removes the folder it made and reports that it stopped. The stop lasts for the rest of a
// process, so each case runs in a child process of its own (forked: the parent runs no thread).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/waiting_calls.hpp"
#include "jobs/clone_job.hpp"
#include "jobs/job_registry.hpp"
#include "jobs/job_test_app.hpp"
#include "support/git_daemon.hpp"
#include "support/git_http_server.hpp"
#include "support/lfs_server.hpp"
#include "support/sshd_server.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;
using Json = JobTestApp::Json;

// Stops the program when the clone job reports the progress text that starts with `at`, and
// trusts the SSH server's key when asked.
class StoppingApp : public JobTestApp {
public:
    explicit StoppingApp(std::string at) : at_(std::move(at)) {}
    void emit(std::string_view event, const json::Value& payload) override {
        JobTestApp::emit(event, payload);
        const Json envelope = json::to_nlohmann(payload);
        const Json& job_event = envelope["event"];
        if (job_event["kind"] == "question")
            (void)state().jobs->answer_job(envelope["job_id"], {std::nullopt, jobs::TrustHostAnswer{true}});
        if (job_event["kind"] == "progress" && job_event["message"].get<std::string>().starts_with(at_))
            interrupt_waiting_calls_for_stop();
    }

private:
    std::string at_;
};

enum class Transport { Daemon, Http, Ssh };

// A served repository of many commits, their files in deltas of each other, and one LFS file.
struct Served {
    TempDir folder;
    LfsServer lfs;
    fs::path bare = folder / "project.git";

    Served() {
        TempRepo work = TempRepo::empty();
        work.write(".gitattributes", "*.bin filter=lfs diff=lfs merge=lfs -text\n");
        work.write(".lfsconfig", "[lfs]\n\turl = " + lfs.url() + "\n");
        std::string text;
        for (int i = 0; i < 200; ++i) {
            text += "line " + std::to_string(i) + " of a file that grows a little with every commit\n";
            work.write("notes.txt", text);
            work.write("file" + std::to_string(i % 20) + ".txt", text);
            work.commit_all("commit " + std::to_string(i));
        }
        work.git({"lfs", "install", "--local"});
        work.write("big.bin", "large content\n");
        work.commit_all("big");
        lfs.put_object("large content\n");
        run_git(folder.path(), {"init", "-q", "--bare", "-b", "main", bare.string()});
        work.git({"push", "-q", "--no-verify", bare.string(), "main"});
    }
};

struct Case {
    const char* step;
    const char* at;  // the progress text that starts the stop
};
const Case steps[] = {
    {"connecting", "Connecting…"},
    {"receiving", "Receiving objects: 50%"},
    {"resolving deltas and checking out", "Receiving objects: 100%"},
    {"getting the LFS files", "Fetching Git LFS files…"},
};

// In the child: the clone, stopped; true when it ended as a stopped clone must. The servers end
// with it, before the child exits.
bool clone_and_stop(const Served& served, Transport transport, const Case& step) {
    std::unique_ptr<GitDaemon> daemon;
    std::unique_ptr<GitHttpServer> http;
    std::unique_ptr<SshdServer> sshd;
    std::string url;
    std::optional<std::string> key;
    switch (transport) {
        case Transport::Daemon:
            daemon = std::make_unique<GitDaemon>(served.folder.path());
            url = daemon->url("project.git");
            break;
        case Transport::Http:
            http = std::make_unique<GitHttpServer>(served.folder.path());
            url = http->url("project.git");
            break;
        case Transport::Ssh:
            sshd = std::make_unique<SshdServer>();
            url = sshd->url(served.bare);
            key = sshd->client_key().string();
            break;
    }
    StoppingApp app{step.at};
    TempDir place;
    const std::string dest = (place / "clone").string();
    auto id = jobs::spawn_clone_job(
        jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path, dest, key, false},
        jobs::CloneRequest{url, dest, false});
    if (!id) {
        std::fprintf(stderr, "not started: %s\n", id.error().c_str());
        return false;
    }
    // Then the program's own stop of its jobs, with its bound, which the job must keep.
    for (int i = 0; i < 1200 && !is_stopping(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds{100});
    const bool ended = app.state().jobs->stop_jobs(std::chrono::seconds{10});
    std::string events;
    for (const Json& event : app.events_of(*id)) events += event.dump() + "\n";
    const Json last = app.events_of(*id).back();
    const bool stopped =
        last["kind"] == "failed" && last["error"] == "stopped while cloning. Nothing was cloned.";
    const bool gone = !fs::exists(dest);
    if (ended && stopped && gone) return true;
    std::fprintf(stderr, "ended %d, folder gone %d, events:\n%s", ended, gone, events.c_str());
    return false;
}

TEST(CloneStop, EveryStepOfACloneEndsAtAStopAndLeavesNothing) {
    Served served;
    for (Transport transport : {Transport::Daemon, Transport::Http, Transport::Ssh})
        for (const Case& step : steps) {
            SCOPED_TRACE(std::to_string(static_cast<int>(transport)) + " " + step.step);
            EXPECT_EXIT(std::_Exit(clone_and_stop(served, transport, step) ? 0 : 1),
                        ::testing::ExitedWithCode(0), "");
        }
}

}  // namespace
}  // namespace morvik::test
