/*
 * Runs the morvik program as a child process with pipes on its standard input and output, so that
 * a test can exchange lines with it. The constructor keeps the parent's two pipe ends: send writes
 * to one, line reads from the other. close_input gives the child end of file, and wait then polls
 * for its exit and records the code. The destructor looks at that record to decide whether a child
 * is left to kill.
 */
#include "support/mcp_bridge.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

#include "support/run_program.hpp"

namespace morvik::test {

Bridge::Bridge(const std::filesystem::path& data, const std::filesystem::path& work,
               const std::filesystem::path& err_file) {
    int in[2], out[2];
    // O_CLOEXEC drops the original pipe ends at exec, while the copies dup2 makes on 0 and 1 stay.
    // Otherwise the child would hold a write end of its own input and never see it end.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const std::string program = (binary_dir() / "morvik").string();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        if (::chdir(work.c_str()) != 0) ::_exit(126);
        ::execl(program.c_str(), program.c_str(), "--mcp-bridge", "--data-dir", data.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
}

Bridge::~Bridge() {
    close_input();
    ::close(output_);
    // Once wait has reaped the child, its pid may belong to another process, so it must not be
    // signalled.
    if (exit_code_ < 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void Bridge::send(const std::string& text) {
    ASSERT_EQ(::write(input_, text.data(), text.size()), ssize_t(text.size()));
}

void Bridge::close_input() {
    // Leaves -1 behind, so that the destructor's second call does not close a reused descriptor
    // number.
    if (input_ >= 0) ::close(std::exchange(input_, -1));
}

std::string Bridge::line(int timeout_ms) {
    std::string text;
    for (;;) {
        pollfd ready{output_, POLLIN, 0};
        // The timeout starts anew for each byte, so it limits silence and not the whole line.
        if (::poll(&ready, 1, timeout_ms) <= 0) return text + "(timeout)";
        char c;
        // Reading single bytes leaves what follows the newline in the pipe for the next call.
        if (::read(output_, &c, 1) != 1) return text;
        text += c;
        if (c == '\n') return text;
    }
}

int Bridge::wait() {
    for (int i = 0; i < 1000 && exit_code_ < 0; ++i) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_)
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exit_code_;
}

}  // namespace morvik::test
