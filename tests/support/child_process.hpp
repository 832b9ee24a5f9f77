// A program a test runs in the background (sshd, git daemon, a server), stopped when it goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace morvik::test {

class ChildProcess {
public:
    // Starts argv[0] (looked up on PATH) in cwd (empty: the test's own working folder), with
    // standard input from /dev/null and standard output and error appended to log_file. Throws
    // when the program cannot be started.
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& log_file,
                 const std::filesystem::path& cwd = {});
    // Stops the program: SIGTERM, then SIGKILL when it has not ended within 5 seconds.
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess& operator=(ChildProcess&&) = delete;

    pid_t pid() const { return pid_; }
    bool has_ended();
    // Stops the program as the destructor does and answers its wait status (waitpid's), also
    // when it had ended before.
    int stop();
    // What the program wrote so far.
    std::string log() const;

private:
    pid_t pid_ = -1;
    int wait_status_ = 0;
    std::filesystem::path log_file_;
};

// A TCP port on 127.0.0.1 that nothing listened on a moment ago.
int free_loopback_port();

// Waits until something accepts connections on 127.0.0.1:port; false when the child ended first
// or the wait passed.
bool wait_for_loopback_port(int port, ChildProcess& child,
                            std::chrono::milliseconds wait = std::chrono::seconds(20));

// The full path of a program found on PATH (or in /usr/sbin and /sbin), or empty.
std::filesystem::path find_program(const std::string& name);

}  // namespace morvik::test
