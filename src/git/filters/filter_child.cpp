// Running filter commands under the shell.
#include "git/filters/filter_child.hpp"

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "core/spawn_attributes.hpp"
#include "core/waiting_calls.hpp"

extern char** environ;

namespace morvik::git {
namespace {

// How often a wait on the command looks whether the program is stopping.
constexpr int look_every_ms = 100;

}  // namespace

// One socket serves as the command's standard input and output: writes to it raise no SIGPIPE
// (MSG_NOSIGNAL) when the command stops reading, and shutting its sending half is the end of input.
std::optional<FilterChild> FilterChild::start(const std::string& command,
                                              const std::filesystem::path& folder) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return std::nullopt;
    FileDescriptor ours{pair[0]}, theirs{pair[1]};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), 1);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::string sh = "sh", dash_c = "-c", text = command;
    char* argv[] = {sh.data(), dash_c.data(), text.data(), nullptr};
    pid_t pid = 0;
    const SpawnAttributes attributes;
    const int spawned = ::posix_spawn(&pid, "/bin/sh", &actions, attributes.get(), argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;
    return FilterChild{pid, std::move(ours)};
}

FilterChild::FilterChild(FilterChild&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), socket_(std::move(other.socket_)) {}

FilterChild::~FilterChild() {
    if (pid_ > 0) (void)finish();
}

std::optional<std::string> FilterChild::filter_once(std::string_view input) {
    std::string output;
    std::size_t written = 0;
    bool input_open = true;
    if (input.empty()) {
        ::shutdown(socket_.get(), SHUT_WR);
        input_open = false;
    }
    for (;;) {
        if (ended_by_stop()) return std::nullopt;
        pollfd watch{socket_.get(), static_cast<short>(POLLIN | (input_open ? POLLOUT : 0)), 0};
        const int ready = ::poll(&watch, 1, look_every_ms);
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        if (ready < 0) break;
        if (input_open && (watch.revents & (POLLOUT | POLLERR))) {
            const ssize_t n = ::send(socket_.get(), input.data() + written, input.size() - written,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) written += static_cast<std::size_t>(n);
            // A command that stops reading early (it exited, or wants no more) gets no more.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                ::shutdown(socket_.get(), SHUT_WR);
                input_open = false;
            }
        }
        if (watch.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[65536];
            const ssize_t n = ::recv(socket_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                output.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                break;
            }
        }
    }
    // As in git, a command that stopped reading early failed only if it says so by its exit.
    if (!finish()) return std::nullopt;
    return output;
}

bool FilterChild::send(std::string_view bytes) {
    while (!bytes.empty()) {
        if (!ready_for(POLLOUT)) return false;
        const ssize_t n = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool FilterChild::receive(char* into, std::size_t count) {
    while (count > 0) {
        if (!ready_for(POLLIN)) return false;
        const ssize_t n = ::recv(socket_.get(), into, count, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        into += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

// Waits until the socket is ready for `events`, looking at the stop as it goes; false at a stop.
bool FilterChild::ready_for(short events) {
    for (;;) {
        if (ended_by_stop() || !socket_.is_open()) return false;
        pollfd watch{socket_.get(), events, 0};
        const int ready = ::poll(&watch, 1, look_every_ms);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
    }
}

// At a stop the command's whole group is killed: what it was filtering is not written anyway.
bool FilterChild::ended_by_stop() {
    if (pid_ <= 0 || !is_stopping()) return false;
    ::kill(-pid_, SIGKILL);
    (void)finish();
    return true;
}

void FilterChild::terminate() {
    if (pid_ > 0) ::kill(-pid_, SIGTERM);
    (void)finish();
}

bool FilterChild::finish() {
    if (pid_ <= 0) return false;
    socket_.reset();
    int status = 0;
    for (;;) {
        const pid_t waited = ::waitpid(pid_, &status, WNOHANG);
        if (waited == pid_ || (waited < 0 && errno != EINTR)) break;
        if (is_stopping()) ::kill(-pid_, SIGKILL);
        ::poll(nullptr, 0, look_every_ms);
    }
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace morvik::git
