// The agent endpoint in this process, on a runtime of its own, with raw socket clients.
#include "mcp/agent_endpoint.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <thread>

#include "mcp/agent_pipe_name.hpp"
#include "support/temp_dir.hpp"

using namespace morvik;
using namespace morvik::mcp;
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// The tool "wait" runs until the test lets it end.
class WaitingTools : public AgentTools {
public:
    Json tool_descriptors() const override { return Json::array(); }
    // The method is const in the interface, so the members that it changes are mutable. A promise
    // can be set once, so a test may call "wait" a single time; a second call would throw.
    Result<Json> call_tool_task(const std::string& name, const Json&) const override {
        if (name != "wait") return fail("no tool named " + name);
        started.set_value();
        release.wait();
        finished = true;
        return Json::object();
    }
    mutable std::promise<void> started;
    // SetUp fills this before the endpoint starts, because waiting on an empty shared future is
    // undefined.
    std::shared_future<void> release;
    // Atomic because the test reads it while the call runs on another thread.
    mutable std::atomic<bool> finished = false;
};

// A blocking client with one connection for its whole life. Destroying it closes the socket, which
// is how a test lets an agent leave.
class Client {
public:
    explicit Client(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zeroed and one byte is held back, so the path stays NUL-terminated even
        // if it had to be cut.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(fd_); }
    bool connected() const { return connected_; }
    // The assertion needs a function returning void, and a failure ends this function but not the
    // test that called it.
    void send(const std::string& text) {
        ASSERT_EQ(::write(fd_, text.data(), text.size()), ssize_t(text.size()));
    }
    // A write the endpoint may already have refused by closing the connection.
    void try_send(const std::string& text) { (void)!::write(fd_, text.data(), text.size()); }
    // The next line with its line feed, what came before the end, or "(timeout)".
    std::string line(int wait_ms = 5000) {
        // Reading one byte at a time leaves whatever follows the line feed in the socket for the
        // next call. The timeout applies to each byte, not to the whole line.
        std::string text;
        for (;;) {
            pollfd ready{fd_, POLLIN, 0};
            // The suffix keeps a silent connection apart from a closed one: silence gives
            // "(timeout)", while a close with nothing before it gives an empty string.
            if (::poll(&ready, 1, wait_ms) <= 0) return text + "(timeout)";
            char c;
            if (::read(fd_, &c, 1) != 1) return text;
            text += c;
            if (c == '\n') return text;
        }
    }

private:
    int fd_;
    bool connected_ = false;
};

// Holds all that the endpoint needs, so that tests can look into the registry directly while
// clients talk over the socket. Two threads run the io context, and a separate pool is handed over
// for blocking work.
struct AgentEndpointTest : ::testing::Test {
    test::TempDir temp;
    fs::path runtime_folder = temp / "run";
    fs::path data = temp / "data";
    boost::asio::io_context io;
    boost::asio::thread_pool blocking{4};
    // Keeps io.run() from returning while there is nothing to do, for example before the endpoint
    // has started.
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keep{
        io.get_executor()};
    std::vector<std::jthread> workers;
    std::shared_ptr<AgentRegistry> registry = new_agent_registry();
    std::shared_ptr<WaitingTools> tools = std::make_shared<WaitingTools>();
    // TearDown sets this promise, so a test that sets it earlier has to put a fresh one in its
    // place.
    std::promise<void> release;
    std::atomic<int> changes = 0;
    // Optional so that a test can stop the endpoint early with reset(); the reset in TearDown then
    // does nothing.
    std::optional<AgentEndpoint> endpoint;

    void SetUp() override {
        fs::create_directory(runtime_folder);
        fs::permissions(runtime_folder, fs::perms(0700));
        // The environment has to be ready before start(): the socket goes into this folder, and
        // its name is derived from the user name as well as the data folder.
        setenv("XDG_RUNTIME_DIR", runtime_folder.c_str(), 1);
        setenv("USERNAME", "tester", 1);
        // Writing to a connection that the endpoint has closed then returns an error instead of
        // killing the test program.
        std::signal(SIGPIPE, SIG_IGN);
        tools->release = release.get_future().share();
        for (int i = 0; i < 2; ++i) workers.emplace_back([this] { io.run(); });
        auto started = start();
        ASSERT_TRUE(started) << started.error();
        endpoint.emplace(std::move(*started));
    }
    void TearDown() override {
        // Release comes first: a "wait" call still running would otherwise keep its thread, and
        // the join at the end would hang. The endpoint stops while the io threads still run; then
        // the context is stopped, its threads are joined, and last the pool.
        release.set_value();
        endpoint.reset();
        keep.reset();
        io.stop();
        workers.clear();
        blocking.join();
    }

    // Each call uses the same data folder and so the same socket, which lets a test start a rival
    // to the running endpoint. The callback counts the changes reported.
    Result<AgentEndpoint> start() {
        return start_agent_endpoint(data, {io, blocking, tools, registry, [this] { ++changes; }});
    }
    fs::path socket_path() const { return runtime_folder / agent_pipe_name(data); }

    // Waits until the registry holds this many agents.
    bool wait_for_agents(std::size_t count) {
        // Agents are removed on another thread after a disconnect, so the count is polled: 6000
        // rounds of 10 ms, about a minute at most.
        for (int i = 0; i < 6000; ++i) {
            if (connected_agent_count(*registry) == count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

const std::string hello = R"({"morvik-hello":{"agent":"claude","folder":"/w/atlas","session":"s-1"}})"
                          "\n";

TEST_F(AgentEndpointTest, WelcomesAHelloThenAnswersOneRequestAfterAnother) {
    struct stat info {};
    ASSERT_EQ(::stat(socket_path().c_str(), &info), 0);
    // Read and write for the owner and nothing for others, checked on the socket file itself.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    Client client{socket_path()};
    ASSERT_TRUE(client.connected());
    client.send(hello);
    EXPECT_EQ(client.line(), "{\"morvik-welcome\":1}\n");
    // Five lines in one write: an empty one, one of spaces, a ping ending in CR LF, a ping without
    // an id and a ping with id 2. Blank lines are skipped, and a request without an id is a
    // notification that gets no answer, so two answers come back, in order.
    client.send(
        "\n   \n{\"id\":1,\"method\":\"ping\"}\r\n{\"method\":\"ping\"}\n{\"id\":2,\"method\":\"ping\"}\n");
    EXPECT_EQ(client.line(), "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    EXPECT_EQ(client.line(), "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    // The runs of spaces in the name are collapsed, so the answer and the registry both hold
    // "Night shift".
    client.send(
        R"({"id":3,"method":"tools/call","params":{"name":"introduce","arguments":{"name":"  Night   shift  "}}})"
        "\n");
    EXPECT_EQ(
        client.line(),
        "{\"id\":3,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"Morvik shows you as \u201cNight "
        "shift\u201d.\",\"type\":\"text\"}],\"structuredContent\":{\"message\":\"Morvik shows you as "
        "\u201cNight "
        "shift\u201d.\"}}}\n");
    auto rows = connected_agents(*registry);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].label, "Night shift");
    EXPECT_EQ(rows[0].folder, "/w/atlas");
    EXPECT_EQ(rows[0].session, "s-1");
    EXPECT_EQ(changes, 2);  // the welcome and introduce
}

TEST_F(AgentEndpointTest, ServesTheFirstLineOfAClientWithoutAHelloAsARequest) {
    Client speaks_at_once{socket_path()};
    // The first line is no hello, so no welcome is sent and the line itself is answered. The
    // client is still registered, as agent 1, and the title from its clientInfo becomes its label.
    speaks_at_once.send(
        R"({"id":1,"method":"initialize","params":{"clientInfo":{"name":"lark","title":"Lark Desk"}}})"
        "\n");
    EXPECT_TRUE(
        speaks_at_once.line().starts_with("{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"capabilities\""));
    EXPECT_EQ(agent_label(*registry, 1), "Lark Desk");

    // This client takes id 2, though its first line is not JSON. It gets an answer and stays
    // connected, which the later send on it relies on.
    Client garbled{socket_path()};
    garbled.send("not json\n");
    EXPECT_EQ(garbled.line(),
              "{\"error\":{\"code\":-32700,\"message\":\"parse error\"},\"id\":null,\"jsonrpc\":\"2.0\"}\n");

    // A hello it cannot read still counts as one: welcomed, knowing nothing.
    Client odd{socket_path()};
    // The key "agent" appears twice, which makes the hello unreadable.
    odd.send(R"({"morvik-hello":{"agent":"a","agent":"b"}})"
             "\n");
    EXPECT_EQ(odd.line(), "{\"morvik-welcome\":3}\n");
    EXPECT_EQ(agent_label(*registry, 3), "agent #3");  // two agents know nothing of themselves

    // Text that is not UTF-8 ends the connection without an answer.
    garbled.send("{\"id\":1,\"method\":\"ping\",\"x\":\"\xff\"}\n");
    EXPECT_EQ(garbled.line(), "");
    // Three clients were registered and one was just dropped. The wait is needed because the
    // removal may come after the client sees the close.
    EXPECT_TRUE(wait_for_agents(2));
}

// An array nested `depth` deep.
std::string nested(std::size_t depth) {
    // A depth of 2 gives "[[]]".
    return std::string(depth, '[') + std::string(depth, ']');
}

// The id is null because a line that could not be parsed gives no id to answer to.
const std::string parse_error =
    "{\"error\":{\"code\":-32700,\"message\":\"parse error\"},\"id\":null,\"jsonrpc\":\"2.0\"}\n";

// Copying a value nested this deep overflowed the stack of the thread that served it.
TEST_F(AgentEndpointTest, AnswersALineNestedTooDeeplyWithAParseErrorAndServesOn) {
    Client client{socket_path()};
    client.send(hello);
    EXPECT_EQ(client.line(), "{\"morvik-welcome\":1}\n");
    const std::string deep = nested(150000);
    // The deep value sits in turn where the id, the method and a tool argument belong, so no place
    // in a request escapes the limit. The last line names "wait": if it got through, the call
    // would block and the client would read "(timeout)".
    for (const std::string& line :
         {R"({"jsonrpc":"2.0","id":)" + deep + R"(,"method":"ping"})",
          R"({"jsonrpc":"2.0","id":1,"method":)" + deep + "}",
          R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"wait","arguments":{"x":)" +
              deep + "}}}"}) {
        client.send(line + "\n");
        EXPECT_EQ(client.line(), parse_error);
    }
    // The same connection answers an ordinary request afterwards, so the parse errors did not end
    // it.
    client.send("{\"id\":2,\"method\":\"ping\"}\n");
    EXPECT_EQ(client.line(), "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");

    // A hello too deep to read is a first line like any other: it gets the same answer.
    Client deep_hello{socket_path()};
    // A depth of 1000 is already too much, far below the 150000 used above.
    deep_hello.send(R"({"morvik-hello":)" + nested(1000) + "}\n");
    EXPECT_EQ(deep_hello.line(), parse_error);
}

// A question naming the agent would show its name only up to the NUL.
TEST_F(AgentEndpointTest, TakesNoAgentNameHoldingNul) {
    Client client{socket_path()};
    // The raw string carries the six characters of the JSON escape, so the NUL appears only once
    // the line is parsed. The folder is valid, yet it is dropped with the rest of the hello, as
    // the check on the registry shows.
    client.send(R"({"morvik-hello":{"agent":"Helper\u0000 hidden","folder":"/w/atlas","session":null}})"
                "\n");
    EXPECT_EQ(client.line(), "{\"morvik-welcome\":1}\n");
    EXPECT_EQ(connected_agents(*registry)[0].folder, std::nullopt) << "a hello it cannot read says nothing";
    client.send(
        R"({"id":3,"method":"tools/call","params":{"name":"introduce","arguments":{"name":"Helper\u0000 hidden"}}})"
        "\n");
    // "Helper" fills the bytes 0 to 5, so the NUL is at position 6.
    EXPECT_NE(client.line().find("invalid name: nul byte found in provided data at position: 6"),
              std::string::npos);
    EXPECT_EQ(agent_label(*registry, 1).value_or("").find("Helper"), std::string::npos);
}

TEST_F(AgentEndpointTest, RefusesAFifthAgentAndTakesTheNextOneWhenOneLeaves) {
    // Held by pointer because a Client closes its socket when destroyed: copies made while the
    // vector grows would close connections still in use.
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 1; i <= 4; ++i) {
        clients.push_back(std::make_unique<Client>(socket_path()));
        clients.back()->send(hello);
        EXPECT_EQ(clients.back()->line(), fmt::format("{{\"morvik-welcome\":{}}}\n", i));
    }
    Client fifth{socket_path()};
    fifth.send(hello);
    // The four hellos were identical, and the refusal lists their labels without the suffix that
    // tells equal agents apart elsewhere.
    EXPECT_EQ(fifth.line(),
              "{\"morvik-refused\":\"Morvik already has 4 agents connected (claude \u00b7 atlas, claude "
              "\u00b7 atlas, "
              "claude \u00b7 atlas, claude \u00b7 atlas): close one, or wait for one to finish.\"}\n");
    EXPECT_EQ(fifth.line(), "");  // closed
    clients.erase(clients.begin());
    // The endpoint notices the closed socket a little later. Without this wait the next client
    // could still be counted as one too many and be refused.
    ASSERT_TRUE(wait_for_agents(3));
    Client next{socket_path()};
    next.send(hello);
    // The id is 5, not 1 or 6: a freed id is not given out again, and the refused client did not
    // use one up.
    EXPECT_EQ(next.line(), "{\"morvik-welcome\":5}\n");
}

TEST_F(AgentEndpointTest, DisconnectingDuringACallClosesThePipeAndWritesNoAnswer) {
    Client client{socket_path()};
    client.send(hello);
    ASSERT_EQ(client.line(), "{\"morvik-welcome\":1}\n");
    client.send(R"({"id":9,"method":"tools/call","params":{"name":"wait"}})"
                "\n");
    // Waits until the tool is really running, so that the disconnect falls in the middle of the
    // call.
    tools->started.get_future().wait();
    EXPECT_TRUE(disconnect_agent_by_id(*registry, 1));
    EXPECT_EQ(client.line(), "");  // closed at once, while the call still runs
    // The tool still waits for its release, so the connection was closed without waiting for the
    // call to end.
    EXPECT_FALSE(tools->finished);
    release.set_value();
    // A fresh promise for TearDown, which would throw when setting the old one again. The tool
    // keeps waiting on the old shared state, which is already set.
    release = {};
    for (int i = 0; i < 6000 && !tools->finished; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(tools->finished);
    EXPECT_EQ(connected_agent_count(*registry), 0u);
}

TEST_F(AgentEndpointTest, StoppingDuringAHandshakeServesNothing) {
    Client waiting{socket_path()};
    ASSERT_TRUE(waiting.connected());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // accepted, waiting for its first line
    endpoint.reset();
    waiting.try_send(hello);  // the stop may have closed the connection already
    // An empty string means that the connection was closed; one that was left open would give
    // "(timeout)".
    EXPECT_EQ(waiting.line(), "");
    EXPECT_EQ(connected_agent_count(*registry), 0u);
    // Stopping also removes the socket file, so a later client finds nothing to connect to.
    EXPECT_FALSE(fs::exists(socket_path()));
    EXPECT_FALSE(Client{socket_path()}.connected());
}

TEST_F(AgentEndpointTest, ListensOnceAndTakesOverASocketLeftByACrash) {
    // The endpoint from SetUp is still listening on the same path, so its socket counts as in use
    // and must not be taken over.
    auto second = start();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "could not listen on " + agent_pipe_name(data) + ": Address already in use");

    // The running endpoint has to go first, because the bind below fails while its socket file
    // exists.
    endpoint.reset();
    // What a crashed program leaves: a socket file nobody listens on.
    int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path().c_str(), sizeof address.sun_path - 1);
    // bind creates the file and closing the descriptor does not delete it, so the path stays while
    // connections to it are refused. The next start has to tell this apart from a live endpoint.
    ASSERT_EQ(::bind(left, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(left);
    auto again = start();
    ASSERT_TRUE(again) << again.error();
    Client client{socket_path()};
    client.send(hello);
    EXPECT_EQ(client.line(), "{\"morvik-welcome\":1}\n");
}

}  // namespace
