// Stopping the headless host while work runs: calls that wait on a FIFO in a repository and a job
// that waits on a silent server are cancelled and waited for, and the host ends cleanly.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <vector>

#include "support/host_event_stream.hpp"
#include "support/lfs_server.hpp"
#include "support/run_program.hpp"
#include "support/running_host.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// A server on loopback that takes connections and never says a word: a fetch from it waits in
// its first read for ever.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 16);  // the kernel accepts into the backlog; nobody reads
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(StoppingTheHost, CancelsAWaitingJobAndCallsWaitingOnAFifoThenEndsCleanly) {
    TempDir dir;
    SilentServer silent;
    auto fetching = TempRepo::with_commits(1);
    fetching.git({"remote", "add", "origin", "git://127.0.0.1:" + std::to_string(silent.port()) + "/r"});
    auto hostile = TempRepo::with_fifo_ignore_files();
    fs::create_directories(dir / "data");
    RunningHost host{dir / "data", dir / "host.log", {"--open-wait-ms", "600000"}};
    ASSERT_TRUE(host.is_serving()) << host.log();
    HostEventStream stream{host};

    auto started = host.invoke(
        "start_fetch_job",
        Json{{"repoPath", fetching.path_text()}, {"sshKeyPath", nullptr}, {"useAgent", false}}.dump());
    ASSERT_EQ(started.status, "200") << started.body;
    const std::string job = Json::parse(started.body).get<std::string>();
    std::vector<std::future<HostReply>> waiting;
    for (int i = 0; i < 8; ++i)
        waiting.push_back(std::async(std::launch::async, [&] {
            return host.invoke("repo_status", Json{{"path", hostile.path_text()}}.dump());
        }));
    // The opens wait until the stop cuts them short, however long the calls take to come in.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the job waits, the calls are in

    EXPECT_EQ(host.stop(), "exit 0") << host.log();
    // The host sent the job's end before it exited; the subscriber may still be writing it down.
    auto job_ended = [&](const std::vector<HostEvent>& events) {
        return std::ranges::any_of(events, [&](const HostEvent& event) {
            return event.name == "job-event" && event.payload["job_id"] == job &&
                   event.payload["event"]["kind"] == "failed";
        });
    };
    EXPECT_NO_THROW(stream.wait_until(job_ended)) << "the job was cancelled and ended before the host did";
    for (auto& call : waiting) call.get();
}

// Waits up to 30 seconds for the test to hold.
bool eventually(const std::function<bool()>& holds) {
    for (int i = 0; i < 300; ++i) {
        if (holds()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return holds();
}

// Gone, or a zombie nobody has reaped yet: it runs no more.
bool process_gone(pid_t pid) {
    std::ifstream stat{"/proc/" + std::to_string(pid) + "/stat"};
    std::string text;
    std::getline(stat, text);
    const auto close = text.rfind(')');
    return text.empty() || close == std::string::npos || text.substr(close + 2, 1) == "Z";
}

std::vector<fs::path> quarantines(const fs::path& bare) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator{bare / "objects"})
        if (entry.path().filename().string().starts_with("incoming-")) found.push_back(entry.path());
    return found;
}

// The job's final event, waiting for it; none when it never came.
std::optional<Json> final_event(const HostEventStream& stream, const std::string& job) {
    try {
        return stream.wait_for_job(job).back();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A stop while a local remote's pre-receive hook runs ends the hook with what it started, removes
// the objects put aside for it, and the push job still sends its last event; a child of the hook
// that left its process group (setsid) and holds the hook's output open is not waited for.
TEST(StoppingTheHost, EndsARunningHookWithWhatItStartedAndRemovesTheObjectsPutAside) {
    const struct {
        std::string name, starts;
        bool ends_with_the_hook;
    } cases[] = {
        {"a child in the hook's group", "sleep 300 &", true},
        {"a child that left the group", "setsid sleep 300 &", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto [bare, pushing] =
            hooked_remote(dir.path(), "#!/bin/sh\n" + c.starts +
                                          "\necho $! > \"$GIT_DIR/sleeper.tmp\"\n"
                                          "mv \"$GIT_DIR/sleeper.tmp\" \"$GIT_DIR/sleeper\"\nwait\n");
        fs::create_directories(dir / "data");
        RunningHost host{dir / "data", dir / "host.log"};
        ASSERT_TRUE(host.is_serving()) << host.log();
        HostEventStream stream{host};

        auto started = start_push_of_main(host, pushing.path_text());
        ASSERT_EQ(started.status, "200") << started.body;
        const std::string job = Json::parse(started.body).get<std::string>();
        ASSERT_TRUE(eventually([&] { return fs::exists(bare / "sleeper"); })) << host.log();
        const pid_t sleeper = std::stoi(read_file(bare / "sleeper"));
        ASSERT_EQ(quarantines(bare).size(), 1u);

        EXPECT_EQ(host.stop(), "exit 0") << host.log();
        if (c.ends_with_the_hook) {
            EXPECT_TRUE(eventually([&] { return process_gone(sleeper); }))
                << "the hook's own child outlived the host";
        }
        if (!process_gone(sleeper)) ::kill(sleeper, SIGKILL);
        EXPECT_TRUE(quarantines(bare).empty());
        auto last = final_event(stream, job);
        ASSERT_TRUE(last.has_value()) << "the job sent no last event";
        EXPECT_EQ((*last)["kind"], "failed");
        EXPECT_EQ((*last)["error"], "stopped while the pre-receive hook ran");
        EXPECT_THROW(run_git(bare, {"rev-parse", "--verify", "-q", "main"}), std::exception);
    }
}

// A stop while a clean filter's command runs ends the command with what it started; the stage
// that waited on it changes nothing.
TEST(StoppingTheHost, EndsARunningFilterCommandWithWhatItStarted) {
    TempDir dir;
    auto repo = TempRepo::with_commits(1);
    const fs::path marker = dir / "sleeper";
    repo.write(".gitattributes", "*.txt filter=slow\n");
    repo.git({"add", ".gitattributes"});
    repo.git({"commit", "-q", "-m", "attributes"});
    repo.git({"config", "filter.slow.clean",
              "sleep 300 & echo $! > '" + marker.string() + ".tmp' && mv '" + marker.string() + ".tmp' '" +
                  marker.string() + "'; wait"});
    repo.write("a.txt", "to be filtered\n");
    const std::string index_before = repo.git({"ls-files", "--stage"});
    fs::create_directories(dir / "data");
    RunningHost host{dir / "data", dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();

    auto staging = std::async(std::launch::async, [&] {
        return host.invoke("stage_paths", Json{{"path", repo.path_text()}, {"paths", {"a.txt"}}}.dump());
    });
    ASSERT_TRUE(eventually([&] { return fs::exists(marker); })) << host.log();
    const pid_t sleeper = std::stoi(read_file(marker));

    EXPECT_EQ(host.stop(), "exit 0") << host.log();
    EXPECT_TRUE(eventually([&] { return process_gone(sleeper); }))
        << "the filter's own child outlived the host";
    if (!process_gone(sleeper)) ::kill(sleeper, SIGKILL);
    staging.get();
    EXPECT_EQ(repo.git({"ls-files", "--stage"}), index_before);
}

// A stop while an LFS download waits out a busy server's Retry-After ends the wait, and the job
// sends its last event.
TEST(StoppingTheHost, EndsTheWaitForABusyLfsServer) {
    LfsServer server;
    TempDir dir;
    TempRepo work = TempRepo::empty();
    work.git({"lfs", "install", "--local"});
    work.write(".gitattributes", "*.bin filter=lfs diff=lfs merge=lfs -text\n");
    work.write(".lfsconfig", "[lfs]\n\turl = " + server.url() + "\n");
    work.write("big.bin", "some content\n");
    work.commit_all("big");
    server.put_object("some content\n");
    run_git(dir.path(), {"init", "-q", "--bare", "-b", "main", "project.git"});
    work.git({"push", "-q", "--no-verify", (dir / "project.git").string(), "HEAD:main"});
    const std::string dest = (dir / "clone").string();
    run_program({"env", "GIT_LFS_SKIP_SMUDGE=1", "git", "clone", "-q", (dir / "project.git").string(), dest});
    server.set_knobs({{"busy", {{"status", 429}, {"retry_after", "50"}, {"where", "batch"}}}});
    server.forget_requests();
    fs::create_directories(dir / "data");
    RunningHost host{dir / "data", dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();
    HostEventStream stream{host};

    auto started = host.invoke("start_lfs_pull_job",
                               Json{{"repoPath", dest}, {"sshKeyPath", nullptr}, {"useAgent", false}}.dump());
    ASSERT_EQ(started.status, "200") << started.body;
    const std::string job = Json::parse(started.body).get<std::string>();
    ASSERT_TRUE(eventually([&] { return !server.requests().empty(); })) << host.log();

    EXPECT_EQ(host.stop(), "exit 0") << host.log();
    auto last = final_event(stream, job);
    ASSERT_TRUE(last.has_value()) << "the job sent no last event";
    EXPECT_EQ((*last)["kind"], "failed") << last->dump();
    EXPECT_EQ(server.requests().size(), 1u) << "the busy server was not asked again";
}

}  // namespace
}  // namespace morvik::test
