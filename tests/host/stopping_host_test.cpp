// Stopping the headless host while work runs: calls that wait on a FIFO in a repository and a job
// that waits on a silent server are cancelled and waited for, and the host ends cleanly.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <vector>

#include "support/host_event_stream.hpp"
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
    auto hostile = TempRepo::with_fifo_branch();
    fs::create_directories(dir / "data");
    RunningHost host{dir / "data", dir / "host.log"};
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

}  // namespace
}  // namespace morvik::test
