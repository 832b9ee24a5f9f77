/*
 * Starts and stops a background program for a test and helps to find a port and wait for a server
 * on it. pid_ steers the lifetime: it is positive while the child still has to be waited for and
 * -1 once waitpid has collected it or a move has handed it on, so stop and has_ended don't wait
 * for or signal a process twice. The wait status is kept for later calls to stop.
 */
#include "support/child_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace morvik::test {
namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool accepts_connections(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address = loopback(port);
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& log_file,
                           const std::filesystem::path& cwd)
    : log_file_(log_file) {
    if (argv.empty()) throw std::invalid_argument("no program to start");
    // Appending keeps what earlier runs wrote to the same log. The close-on-exec flag drops this
    // descriptor in the new program, while the dup2 copies below stay open, since dup2 doesn't
    // pass the flag on.
    int log_fd = open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (log_fd < 0 || null_fd < 0) throw std::runtime_error("cannot open " + log_file.string());
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(null_fd, 0);
        dup2(log_fd, 1);
        dup2(log_fd, 2);
        // _exit skips the exit handlers and stream buffers copied from the parent, which exit
        // would run and flush a second time.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached just when execvp fails; the parent sees it as exit code 127 in the wait status.
        _exit(127);
    }
    close(log_fd);
    close(null_fd);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), wait_status_(other.wait_status_), log_file_(std::move(other.log_file_)) {
    // Without this both objects would own the child, and the moved-from one's destructor would
    // stop it.
    other.pid_ = -1;
}

ChildProcess::~ChildProcess() {
    stop();
}

int ChildProcess::stop() {
    if (pid_ <= 0) return wait_status_;
    kill(pid_, SIGTERM);
    // 500 rounds of 10 ms make the 5 seconds of grace.
    for (int i = 0; i < 500; ++i) {
        if (has_ended()) return wait_status_;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    // SIGKILL can't be caught or ignored, so this blocking wait ends, and it also clears the
    // zombie.
    waitpid(pid_, &wait_status_, 0);
    pid_ = -1;
    return wait_status_;
}

bool ChildProcess::has_ended() {
    if (pid_ <= 0) return true;
    // With WNOHANG, waitpid gives 0 while the child runs.
    if (waitpid(pid_, &wait_status_, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
}

std::string ChildProcess::log() const {
    std::ifstream in(log_file_, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

int free_loopback_port() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    // Port 0 lets the system choose; getsockname then tells which port it was.
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(fd);
        throw std::runtime_error("cannot find a free port");
    }
    close(fd);
    return ntohs(address.sin_port);
}

bool wait_for_loopback_port(int port, ChildProcess& child, std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        // The port is tried before the child is checked, so a program that ended but left
        // something listening counts as ready.
        if (accepts_connections(port)) return true;
        if (child.has_ended()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::filesystem::path find_program(const std::string& name) {
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/sbin";
    std::istringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
        // With PATH unset the list starts with a colon, which gives an empty first entry.
        if (folder.empty()) continue;
        std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

}  // namespace morvik::test
