// The real program in bridge mode against a small endpoint that speaks the first exchange.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include "mcp/agent_pipe_name.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

using namespace morvik;
namespace fs = std::filesystem;

namespace {

// Shared by the cases where no usable answer arrives, whether nothing listens or the answer cannot
// be understood.
const std::string not_running =
    "Morvik is not running, or agent access is off. Start Morvik and turn agent access on in its Settings.\n";

// Reads single bytes so that what follows the line stays in the socket for a later read. At the
// end of the stream it returns what it has, without a line feed.
std::string read_line(int fd) {
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1) {
        line += c;
        if (c == '\n') break;
    }
    return line;
}

// Returns when the other side closes, so it blocks for as long as the bridge stays connected.
std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    return text;
}

// A write may take just part of the text, so it goes on from where the last one stopped. A failure
// ends it quietly, because the bridge may hang up before it has read everything.
void write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += size_t(n);
    }
}

// Binds without listening, which creates the socket file but accepts nobody. One test needs just
// that state, and another lets a different user do the listening. The path must not exist yet.
int bound_socket(const fs::path& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind " + path.string());
    return fd;
}

// Serves one connection on a thread with `serve`, which reads and writes the raw socket.
class TestEndpoint {
public:
    TestEndpoint(const fs::path& path, std::function<void(int)> serve) : listener_(bound_socket(path)) {
        // Listening begins before the thread does, so a bridge started after the constructor
        // returns can connect even if the thread has not reached accept.
        if (::listen(listener_, 4) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("listen");
        thread_ = std::thread([this, serve = std::move(serve)] {
            // The second entry is the wake pipe. When its writing end is closed, poll returns
            // without a connection and the thread ends unserved.
            pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) <= 0 || !(fds[0].revents & POLLIN)) return;
            int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) return;
            serve(connection);
            ::close(connection);
        });
    }
    ~TestEndpoint() {
        ::close(wake_[1]);  // ends a wait for a bridge that never came
        // Joining means that `serve` has finished once the endpoint is gone. The tests put it in a
        // scope of its own for this reason and read the captured strings after that scope.
        thread_.join();
        ::close(wake_[0]);
        ::close(listener_);
    }

private:
    int listener_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

// A user's environment: a runtime folder for the endpoint, a data folder, a working folder.
struct BridgeFixture : ::testing::Test {
    test::TempDir temp;
    fs::path runtime = temp / "run";
    fs::path data = temp / "data";
    fs::path work = temp / "work";

    void SetUp() override {
        fs::create_directory(runtime);
        // The same mode that the socket folder rules ask for.
        fs::permissions(runtime, fs::perms(0700));
        fs::create_directory(work);
        // The user name is part of the socket name, so it is fixed before a test calls socket_for.
        setenv("USERNAME", "tester", 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        std::signal(SIGPIPE, SIG_IGN);  // a bridge that hangs up early fails a write, not the test
    }

    // Derives the name with the program's own function, so the endpoint waits exactly where the
    // bridge will look.
    fs::path socket_for(const fs::path& folder) const { return runtime / mcp::agent_pipe_name(folder); }

    // Has to match the agent, session and working folder that run_as_agent sets.
    std::string expected_hello() const {
        return "{\"morvik-hello\":{\"agent\":\"claude\",\"folder\":\"" + work.string() +
               "\",\"session\":\"s-1\"}}\n";
    }

    // Runs the command in the working folder, as the agent "claude" in session "s-1".
    test::ProgramRun run_as_agent(const std::vector<std::string>& argv, test::RunOptions options = {}) const {
        // Replaces any working folder in the given options, because the bridge reports this one in
        // its hello.
        options.cwd = work;
        options.env.insert({{"AI_AGENT", "claude"}, {"CLAUDE_CODE_SESSION_ID", "s-1"}});
        return test::run_program(argv, options);
    }

    test::ProgramRun bridge(std::vector<std::string> args, test::RunOptions options = {}) const {
        args.insert(args.begin(), (test::binary_dir() / "morvik").string());
        return run_as_agent(args, std::move(options));
    }
};

}  // namespace

TEST_F(BridgeFixture, AnswersEachAnswerLineWithItsCodeAndText) {
    // A refusal wins over a welcome in the same object, and its text is passed on if it is a
    // string. An empty answer, a line that is not JSON or not UTF-8, an array and an ordinary
    // response all count as no endpoint. The last row ends without a line feed and is still a
    // welcome, with exit code 0.
    const struct {
        std::string answer;
        int code;
        std::string err;
    } cases[] = {
        {"{\"morvik-refused\":\"Morvik already has 4 agents connected (a, b, c, d): close one, or wait for "
         "one "
         "to finish.\"}\n",
         1,
         "morvik --mcp-bridge: Morvik already has 4 agents connected (a, b, c, d): close one, or wait for "
         "one to "
         "finish.\n"},
        {"{\"morvik-refused\":7}\n", 1, not_running},
        {"{\"morvik-welcome\":1,\"morvik-refused\":\"go away\"}\n", 1, "morvik --mcp-bridge: go away\n"},
        {"", 1, not_running},
        {"not json\n", 1, not_running},
        {"[\"morvik-welcome\"]\n", 1, not_running},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n", 1, not_running},
        {"{\"morvik-welcome\":\"\xFF\"}\n", 1, not_running},
        {"{\"morvik-welcome\":1}", 0, ""},  // no line feed before the endpoint closes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        std::string hello;
        test::ProgramRun run;
        {
            TestEndpoint endpoint(socket_for(data), [&](int connection) {
                hello = read_line(connection);
                write_all(connection, c.answer);
            });
            run = bridge({"--mcp-bridge", "--data-dir", data.string()});
        }
        // Closing a socket leaves its file, and the bind for the next case would fail on it.
        fs::remove(socket_for(data));
        EXPECT_EQ(hello, expected_hello());
        EXPECT_EQ(run.exit_code, c.code);
        EXPECT_EQ(run.err, c.err);
        // Standard output belongs to the agent's protocol, so messages go to standard error alone.
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(BridgeFixture, RelaysAfterTheWelcomeWhatCameWithItFirst) {
    std::string hello, relayed;
    test::ProgramRun run;
    {
        TestEndpoint endpoint(socket_for(data), [&](int connection) {
            hello = read_line(connection);
            // Both lines go out in one write, so the bridge may read the second together with the
            // welcome. It has to pass those bytes on instead of losing them, and keep the welcome
            // to itself.
            write_all(connection, "{\"morvik-welcome\":3}\n{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n");
            relayed = read_all(connection);  // until the bridge hangs up
        });
        test::RunOptions options;
        options.input = "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}\n";
        // This run gives the folder as one argument with "=", while others pass it as two.
        run = bridge({"--mcp-bridge", "--data-dir=" + data.string()}, options);
    }
    EXPECT_EQ(hello, expected_hello());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n");
    EXPECT_EQ(run.err, "");
    // The hello was read as a line of its own, so this is exactly what came from standard input.
    EXPECT_EQ(relayed, "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}\n");
}

TEST_F(BridgeFixture, EndsWhenTheEndpointClosesWhileTheAgentStillTalks) {
    // Standard input is a FIFO whose writing end this test keeps open to the end.
    const auto fifo = temp / "stdin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening for both reading and writing does not wait for another party on Linux, and it keeps
    // a writer on the FIFO, so the bridge sees no end of input. Close-on-exec keeps this
    // descriptor out of the started program.
    const int agent = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(agent, 0);
    std::string relayed;
    test::ProgramRun run;
    {
        TestEndpoint endpoint(socket_for(data), [&](int connection) {
            read_line(connection);
            write_all(connection, "{\"morvik-welcome\":1}\n");
            // Sent after the welcome and from the endpoint's thread, because the test's own thread
            // is busy waiting for the program to end.
            write_all(agent, "{\"id\":1}\n");
            relayed = read_line(connection);
            // The connection closes right after this answer. The bridge must still deliver it and
            // then end, although its standard input stays open.
            write_all(connection, "{\"id\":1,\"result\":{}}\n");
        });
        // The shell is there to make the FIFO standard input. exec puts the bridge in its place,
        // so the exit code is the bridge's own, and the paths travel as arguments, which spares
        // them any quoting.
        run = run_as_agent({"sh", "-c", "exec \"$0\" --mcp-bridge --data-dir \"$1\" < \"$2\"",
                            (test::binary_dir() / "morvik").string(), data.string(), fifo.string()});
    }
    ::close(agent);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(relayed, "{\"id\":1}\n");
    EXPECT_EQ(run.out, "{\"id\":1,\"result\":{}}\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(BridgeFixture, FindsTheEndpointOfTheDataFolderOnItsCommandLine) {
    setenv("XDG_DATA_HOME", (temp / "share").c_str(), 1);
    const fs::path default_folder = temp / "share" / "dev.brisvandell.morvik";
    // The first folder begins with a dash and is accepted because "=" ties it to the option. In
    // the second row "--mcp-bridge" is not swallowed as a folder: it still selects the mode, and
    // the default folder applies.
    const struct {
        std::vector<std::string> args;
        fs::path folder;
    } cases[] = {
        {{"--mcp-bridge", "--data-dir=-odd"}, "-odd"},
        {{"--data-dir", "--mcp-bridge"}, default_folder},  // a value beginning with "-" is refused
        {{"--mcp-bridge"}, default_folder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        test::ProgramRun run;
        {
            TestEndpoint endpoint(socket_for(c.folder), [&](int connection) {
                read_line(connection);
                write_all(connection, "{\"morvik-welcome\":1}\n");
            });
            test::RunOptions options;
            options.env = {{"XDG_DATA_HOME", (temp / "share").string()}};
            run = bridge(c.args, options);
        }
        // The last two cases use the same folder and so the same socket path.
        fs::remove(socket_for(c.folder));
        // The endpoint listens at one path only, so success shows that the bridge worked out the
        // same folder.
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err, "");
    }
    EXPECT_FALSE(fs::exists(default_folder));  // the bridge only derives a name from it
}

TEST_F(BridgeFixture, SaysMorvikIsNotRunningWhenNothingListens) {
    // No socket file exists here, while further down one exists without a listener. The connection
    // fails for different reasons, yet the user gets the same message.
    auto run = bridge({"--mcp-bridge", "--data-dir", data.string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, not_running);
    EXPECT_EQ(run.out, "");

    // A socket left behind by a program that has ended.
    ::close(bound_socket(socket_for(data)));
    run = bridge({"--mcp-bridge", "--data-dir", data.string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, not_running);
}

TEST_F(BridgeFixture, EndsWithTwoWithoutADataFolder) {
    test::RunOptions options;
    // Without these two variables there is nothing to derive a default folder from. This ends with
    // 2, apart from the 1 used when no endpoint can be reached.
    options.unset_env = {"HOME", "XDG_DATA_HOME"};
    auto run = bridge({"--mcp-bridge"}, options);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "morvik --mcp-bridge: no data folder on this machine\n");
    EXPECT_EQ(run.out, "");
}

TEST_F(BridgeFixture, TalksOnlyToAnEndpointOfThisUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to serve as another user";
    // Bound before the fork, while still root, because the other user could not create a file in a
    // folder with mode 0700. The child inherits the socket and just has to listen on it.
    const int listener = bound_socket(socket_for(data));
    // Signals readiness by closing, not by sending: the child closes its writing end once it
    // listens.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        // The peer's credentials are those of whoever listens.
        if (::setuid(65534) != 0 || ::listen(listener, 1) != 0) ::_exit(1);
        ::close(ready[1]);
        int connection = ::accept(listener, nullptr, nullptr);
        // A perfectly good welcome, so the bridge can have no other reason to turn this endpoint
        // down than its user.
        write_all(connection, "{\"morvik-welcome\":1}\n");
        ::_exit(0);
    }
    ::close(ready[1]);
    char ignored;
    // Zero bytes means that the last writing end was closed. The parent has to close its own copy
    // first, or this read would wait forever.
    ASSERT_EQ(::read(ready[0], &ignored, 1), 0);  // the other user listens now
    auto run = bridge({"--mcp-bridge", "--data-dir", data.string()});
    ::waitpid(other, nullptr, 0);
    ::close(listener);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, not_running);
}
