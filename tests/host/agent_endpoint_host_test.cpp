// Agent access end to end: the headless host turns it on through its scripted dialog, and real
// `morvik --mcp-bridge` processes reach it as agents would.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "mcp/agent_pipe_name.hpp"
#include "support/child_process.hpp"
#include "support/host_event_stream.hpp"
#include "support/mcp_bridge.hpp"
#include "support/run_program.hpp"
#include "support/running_host.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Checks that no agent gets in before the user accepts the dialog, and that turning access on,
// disconnecting and turning it off reach both the bridge processes and the window. SetUp prepares
// the folders and environment, starts the host, then opens its event stream; the test drives the
// host through status() and connects to it through separate bridge processes. Order matters: each
// turning on takes the next scripted answer, and the expected "agent-status" counts add up over
// the whole test.
struct AgentEndpointThroughTheHost : ::testing::Test {
    // Members are built in this order and destroyed in reverse, so the paths below can use dir,
    // and the stream and then the host are gone before dir is.
    TempDir dir;
    fs::path data = dir / "data";
    fs::path runtime = dir / "run";
    fs::path work = dir / "work";
    std::unique_ptr<RunningHost> host;
    std::unique_ptr<HostEventStream> events;

    void SetUp() override {
        fs::create_directory(runtime);
        fs::create_directory(work);
        fs::permissions(runtime, fs::perms(0700));
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("USERNAME", "tester", 1);
        // Writing to a bridge that has exited then fails with an error instead of killing the test
        // process.
        signal(SIGPIPE, SIG_IGN);
        // The three answers go in order to the test's three enable_agent_access calls: declined,
        // accepted, accepted. The environment is set first so that the host starts with it.
        host = std::make_unique<RunningHost>(data, dir / "host.log",
                                             std::vector<std::string>{"--dialogs", "decline,accept,accept"});
        ASSERT_TRUE(host->is_serving()) << host->log();
        events = std::make_unique<HostEventStream>(*host);
    }

    // A reply other than 200 is recorded as a failure and gives a null Json, so the caller's
    // comparison fails too instead of a parse error hiding the reply.
    Json status(const std::string& command, const std::string& record = "{}") {
        HostReply reply = host->invoke(command, record);
        EXPECT_EQ(reply.status, "200") << command << ": " << reply.body;
        return reply.status == "200" ? Json::parse(reply.body) : Json();
    }
    fs::path socket_path() const { return runtime / mcp::agent_pipe_name(data); }
    std::size_t status_events() const { return status_events_in(events->events()); }
    static std::size_t status_events_in(const std::vector<HostEvent>& seen) {
        return std::count_if(seen.begin(), seen.end(),
                             [](const HostEvent& e) { return e.name == "agent-status"; });
    }
    // Turns the exception of a wait that gives up into false, so the caller can report how many
    // events did arrive. More than count also passes; an exact number needs status_events().
    bool wait_for_events(std::size_t count) const {
        try {
            events->wait_until(
                [&](const std::vector<HostEvent>& seen) { return status_events_in(seen) >= count; });
            return true;
        } catch (const std::runtime_error&) {
            return false;
        }
    }
};

TEST_F(AgentEndpointThroughTheHost, ServesBridgesOnceTheUserTurnedAccessOn) {
    // Declined: nothing stored, nothing listening.
    EXPECT_EQ(status("enable_agent_access")["enabled"], false);
    EXPECT_FALSE(fs::exists(socket_path()));
    EXPECT_FALSE(fs::exists(data / "agent-access.json"));
    RunOptions options;
    options.input = "{}\n";
    const std::vector<std::string> bridge{(binary_dir() / "morvik").string(), "--mcp-bridge", "--data-dir",
                                          data.string()};
    EXPECT_EQ(run_program(bridge, options).exit_code, 1);

    EXPECT_EQ(status("enable_agent_access")["enabled"], true);
    struct stat info {};
    ASSERT_EQ(::stat(socket_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(wait_for_events(1));

    // One request and the end of standard input: the answer still comes.
    options.input = R"({"jsonrpc":"2.0","id":7,"method":"ping"})"
                    "\n";
    auto ping = run_program(bridge, options);
    EXPECT_EQ(ping.out, "{\"id\":7,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    EXPECT_EQ(ping.exit_code, 0);
    EXPECT_EQ(ping.err, "");

    std::vector<std::unique_ptr<Bridge>> bridges;
    // Each bridge gets its answer before the next one starts, so four are connected when the fifth
    // tries. The index doubles as the request id, 0 to 3, so an answer meant for another bridge
    // would show.
    for (int i = 0; i < 4; ++i) {
        bridges.push_back(std::make_unique<Bridge>(data, work, dir / fmt::format("bridge-{}.err", i)));
        bridges.back()->send(fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"ping"}})"
                                         "\n",
                                         i));
        EXPECT_EQ(bridges.back()->line(),
                  fmt::format("{{\"id\":{},\"jsonrpc\":\"2.0\",\"result\":{{}}}}\n", i));
    }
    Bridge fifth{data, work, dir / "fifth.err"};
    EXPECT_EQ(fifth.wait(), 1);
    EXPECT_EQ(read_file(dir / "fifth.err"),
              "morvik --mcp-bridge: Morvik already has 4 agents connected (agent \u00b7 work, agent \u00b7 "
              "work, agent "
              "\u00b7 work, agent \u00b7 work): close one, or wait for one to finish.\n");

    Json on = status("agent_access_status");
    ASSERT_EQ(on["agents"].size(), 4u);
    const auto first_id = on["agents"][0]["id"].get<std::uint64_t>();
    Json after_disconnect = status("disconnect_agent", fmt::format(R"({{"id":{}}})", first_id));
    EXPECT_EQ(after_disconnect["agents"].size(), 3u);
    // Answers end in a newline, so an empty string means that this bridge's output has ended. The
    // check relies on agents being listed in order of connection.
    EXPECT_EQ(bridges[0]->line(), "");
    EXPECT_EQ(bridges[0]->wait(), 0);

    Json off = status("disable_agent_access");
    EXPECT_EQ(off["enabled"], false);
    EXPECT_EQ(off["connected"], false);
    EXPECT_EQ(off["agents"], Json::array());
    for (std::size_t i = 1; i < bridges.size(); ++i) EXPECT_EQ(bridges[i]->wait(), 0) << i;
    EXPECT_FALSE(fs::exists(socket_path()));
    // Every change told the window: on, the welcome and end of the ping, four welcomes, the
    // disconnect, off. Connections ended by the user tell nothing more: turned on again, the next
    // status is the tenth.
    EXPECT_TRUE(wait_for_events(9)) << status_events();
    EXPECT_EQ(status("enable_agent_access")["enabled"], true);
    EXPECT_TRUE(wait_for_events(10)) << status_events();
    // The wait above would also pass with eleven events, so the exact count is checked here.
    EXPECT_EQ(status_events(), 10u);
    EXPECT_FALSE(fs::exists(data / "agent-access.json"));  // reads store nothing
}

}  // namespace
}  // namespace morvik::test
