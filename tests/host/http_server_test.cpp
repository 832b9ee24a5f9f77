// The host's HTTP side under misuse: other token headers, oversized bodies, idle and surplus
// connections, and a stop while an event stream is open.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/file_descriptor.hpp"
#include "support/run_program.hpp"
#include "support/running_host.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;

// Gives back a default-constructed descriptor when the connection fails, so a caller that depends
// on the connection asserts is_open() first.
FileDescriptor connect_to(int port) {
    FileDescriptor socket{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
    return socket;
}

// Everything the host sends until it closes the connection, waiting at most `wait`.
std::string read_until_closed(int fd, std::chrono::seconds wait) {
    // SO_RCVTIMEO bounds each recv on its own, so the wait starts afresh after every chunk
    // received.
    timeval limit{static_cast<time_t>(wait.count()), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string got;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0) return got;
        // A time-out and a reset both land here. The marker makes comparisons with "" or with the
        // end of an answer fail, while the bytes received so far still show in the test's message.
        if (n < 0) return got + "<still open>";
        got.append(buffer, static_cast<std::size_t>(n));
    }
}

// The CPU time the process used so far, in clock ticks.
long cpu_ticks(pid_t pid) {
    std::ifstream in(fmt::format("/proc/{}/stat", pid));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second field, the program name in parentheses, may itself hold spaces or parentheses, so
    // splitting starts after the last ')'. Skipping two characters passes it and the space, which
    // makes the first word read field 3.
    std::istringstream fields{text.substr(text.rfind(')') + 2)};
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// The body goes to /dev/null and -w prints only the code, so the output compares directly with
// "200". Without any HTTP answer curl prints "000".
std::string curl_status(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"curl",       "-s", "-o", "/dev/null",
                                     "--max-time", "20", "-w", "%{http_code}"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv).out;
}

class HostHttp : public ::testing::Test {
protected:
    // Each test gets a new fixture and so its own folder. The host is a local of the test body, so
    // it is destroyed before the folder it writes to.
    TempDir dir;
    std::string url(RunningHost& host, const std::string& path) {
        return fmt::format("http://127.0.0.1:{}{}", host.port(), path);
    }
};

TEST_F(HostHttp, TakesTheTokenAsABearerTokenToo) {
    RunningHost host{dir / "data", dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();
    const auto invoke = url(host, "/invoke/app_info");
    EXPECT_EQ(curl_status({"-X", "POST", "-H", "Authorization: Bearer " + host.token(), invoke}), "200");
    // Header names ignore case in HTTP, and bearer_token compares the scheme without regard to
    // case.
    EXPECT_EQ(curl_status({"-X", "POST", "-H", "authorization: bearer " + host.token(), invoke}), "200");
    EXPECT_EQ(curl_status({"-X", "POST", "-H", "Authorization: Bearer " + host.token() + "x", invoke}),
              "401");
    EXPECT_EQ(curl_status({"-X", "POST", "-H", "Authorization: Basic " + host.token(), invoke}), "401");
}

TEST_F(HostHttp, AnswersABodyOverTheLimitWith413AndClosesAnIdleConnection) {
    RunningHost host{dir / "data", dir / "host.log", {"--idle-timeout", "1"}};
    ASSERT_TRUE(host.is_serving()) << host.log();
    auto big = connect_to(host.port());
    ASSERT_TRUE(big.is_open());
    // The declared length is 64 * 1024 * 1024 + 1, one byte over the limit, yet only a single
    // brace is sent ("{{" is fmt's escape for it). The refusal therefore has to come from the
    // header alone, without waiting for the body.
    const std::string head = fmt::format(
        "POST /invoke/app_info HTTP/1.1\r\nHost: x\r\nX-Morvik-Token: {}\r\nContent-Type: "
        "application/json\r\n"
        "Content-Length: 67108865\r\n\r\n{{",
        host.token());
    ASSERT_TRUE(write_all(big.get(), head));
    // The host shuts down its sending side after the answer, which ends this read although the
    // announced body never arrives.
    const std::string answer = read_until_closed(big.get(), std::chrono::seconds(10));
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 413 Payload Too Large\r\n")) << answer;
    EXPECT_TRUE(answer.ends_with("\"the request body is larger than 67108864 bytes\"")) << answer;

    // A client that connects and sends nothing is let go after the idle time-out: the second given,
    // not the default thirty, which would outlast the read.
    auto idle = connect_to(host.port());
    ASSERT_TRUE(idle.is_open());
    EXPECT_EQ(read_until_closed(idle.get(), std::chrono::seconds(20)), "");
}

// A client that sends its whole body before reading met a reset instead of the answer.
TEST_F(HostHttp, AnswersAWholeBodyOverTheLimitWith413) {
    RunningHost host{dir / "data", dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();
    const fs::path body = dir / "big.json";
    // The temporary stream creates the empty file, and resize_file then extends it with zeros to
    // one byte over the limit.
    fs::resize_file((std::ofstream(body), body), 64 * 1024 * 1024 + 1);
    // An empty "Expect:" stops curl from waiting for a 100 Continue before it sends the body. The
    // chunked round carries no Content-Length, so the host can find the excess only by counting
    // the bytes as they arrive.
    for (const char* sent : {"Expect:", "Transfer-Encoding: chunked"}) {
        SCOPED_TRACE(sent);
        EXPECT_EQ(curl_status({"-X", "POST", "-H", "X-Morvik-Token: " + host.token(), "-H", "Expect:", "-H",
                               sent, "--data-binary", "@" + body.string(), url(host, "/invoke/app_info")}),
                  "413");
    }
}

TEST_F(HostHttp, WaitsInsteadOfSpinningWhenOutOfFileDescriptorsAndRecovers) {
    RunningHost host{dir / "data", dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();
    // Few descriptors beyond those the host holds now, then more connections than it can take.
    rlimit low{64, 64};
    // Descriptors already open stay open under the lower limit; only new ones are refused.
    ASSERT_EQ(::prlimit(host.pid(), RLIMIT_NOFILE, &low, nullptr), 0);
    std::vector<FileDescriptor> held;
    // The kernel completes connections from the listen backlog, so these can succeed before the
    // host accepts them.
    for (int i = 0; i < 100; ++i) held.push_back(connect_to(host.port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long before = cpu_ticks(host.pid());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long used = cpu_ticks(host.pid()) - before;
    // At the usual 100 ticks a second, a spinning loop would use nearly 100, while one pausing 100
    // ms wakes about ten times.
    EXPECT_LT(used, 30) << "clock ticks of CPU in one second of waiting";
    // Closing the client ends makes the host's pending reads finish and frees their descriptors.
    // Curl gives up after 20 seconds, before the default 30-second idle time-out could free them
    // instead.
    held.clear();
    EXPECT_EQ(
        curl_status({"-X", "POST", "-H", "X-Morvik-Token: " + host.token(), url(host, "/invoke/app_info")}),
        "200");
}

TEST_F(HostHttp, StopsCleanlyWhileAnEventStreamIsOpen) {
    RunningHost host{dir / "data", dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();
    auto stream = connect_to(host.port());
    ASSERT_TRUE(stream.is_open());
    ASSERT_TRUE(write_all(stream.get(),
                          fmt::format("GET /events?token={} HTTP/1.1\r\nHost: x\r\n\r\n", host.token())));
    char first[64];
    // The host subscribes before it writes the response head, so the first byte proves that the
    // subscription exists.
    ASSERT_GT(::recv(stream.get(), first, sizeof first, 0), 0);  // subscribed
    EXPECT_EQ(host.stop(), "exit 0") << host.log();
}

}  // namespace
}  // namespace morvik::test
