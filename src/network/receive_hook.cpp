// Running one receive hook with its input and environment, reading its output, ending it at a stop.
#include "network/receive_hook.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/file_descriptor.hpp"
#include "core/spawn_attributes.hpp"
#include "core/waiting_calls.hpp"

extern char** environ;

namespace morvik::network {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int look_every_ms = 100;
constexpr auto grace_before_kill = std::chrono::seconds{2};
constexpr std::size_t max_line_bytes = 4096;
constexpr std::size_t max_told_lines = 1000;

// Names whose values in our environment would point the hook's git at another repository.
constexpr const char* cleared_names[] = {"GIT_DIR",
                                         "GIT_WORK_TREE",
                                         "GIT_INDEX_FILE",
                                         "GIT_OBJECT_DIRECTORY",
                                         "GIT_ALTERNATE_OBJECT_DIRECTORIES",
                                         "GIT_QUARANTINE_PATH",
                                         "GIT_COMMON_DIR",
                                         "GIT_NAMESPACE"};

std::vector<std::string> hook_environment(const std::vector<std::string>& added) {
    std::map<std::string, std::string> values;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) values[text.substr(0, equals)] = text;
    }
    for (const char* name : cleared_names) values.erase(name);
    for (const std::string& text : added) values[text.substr(0, text.find('='))] = text;
    std::vector<std::string> out;
    for (auto& [name, text] : values) out.push_back(std::move(text));
    return out;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Starts the hook; a file the kernel cannot run (no "#!" line) is handed to sh, as git does.
int spawn_hook(pid_t& pid, const HookRun& run, const posix_spawn_file_actions_t* actions) {
    const SpawnAttributes attributes;
    std::vector<std::string> arguments{run.program.string()};
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    std::vector<std::string> environment = hook_environment(run.environment);
    auto envp = pointers(environment);
    auto argv = pointers(arguments);
    int rc = ::posix_spawn(&pid, run.program.c_str(), actions, attributes.get(), argv.data(), envp.data());
    if (rc != ENOEXEC) return rc;
    arguments.insert(arguments.begin(), "sh");
    auto sh_argv = pointers(arguments);
    return ::posix_spawn(&pid, "/bin/sh", actions, attributes.get(), sh_argv.data(), envp.data());
}

// A hook that exits without reading its input breaks the pipe: that is no fault of ours, and the
// signal it raises is taken here, on this thread, instead of ending the process.
void give_input(int fd, const std::string& input) {
    sigset_t broken_pipe, previous;
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &broken_pipe, &previous);
    const bool whole = write_all(fd, input);
    const timespec no_wait{0, 0};
    if (!whole) (void)sigtimedwait(&broken_pipe, nullptr, &no_wait);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Splits what the hook writes into lines for the output, within bounds: a line longer than
// max_line_bytes is cut there, and after max_told_lines lines the rest is only counted, then named
// in one line at the end, so a hook that floods its output cannot flood the job's events or the
// program's memory.
class OutputLines {
public:
    explicit OutputLines(const HookOutput& output) : output_(output) {}
    void take(const char* data, std::size_t size) {
        for (std::string_view rest{data, size}; !rest.empty();) {
            const auto end = rest.find('\n');
            append(rest.substr(0, end));
            if (end == std::string_view::npos) return;
            tell();
            rest.remove_prefix(end + 1);
        }
    }
    void finish() {
        if (!pending_.empty() || cut_) tell();
        if (left_out_ > 0 && output_)
            output_(fmt::format("({} more {} of output not shown)", left_out_,
                                left_out_ == 1 ? "line" : "lines"));
    }

private:
    void append(std::string_view part) {
        const std::size_t room = max_line_bytes - std::min(pending_.size(), max_line_bytes);
        if (part.size() > room) cut_ = true;
        pending_.append(part.substr(0, room));
    }
    void tell() {
        std::string line = std::exchange(pending_, {});
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (std::exchange(cut_, false)) line = whole_characters(std::move(line)) + "…";
        if (told_ == max_told_lines) {
            ++left_out_;
            return;
        }
        ++told_;
        if (output_) output_(line);
    }
    // A cut in the middle of a UTF-8 sequence would leave a broken character before the ellipsis.
    static std::string whole_characters(std::string line) {
        std::size_t end = line.size();
        while (end > 0 && (static_cast<unsigned char>(line[end - 1]) & 0xC0) == 0x80) --end;
        if (end > 0 && static_cast<unsigned char>(line[end - 1]) >= 0xC0) line.resize(end - 1);
        return line;
    }

    const HookOutput& output_;
    std::string pending_;
    bool cut_ = false;
    std::size_t told_ = 0;
    std::size_t left_out_ = 0;
};

// The hook's group is asked to end at once when the program stops, and killed when it has not
// ended after a grace period.
class GroupStop {
public:
    explicit GroupStop(pid_t group) : group_(group) {}
    void look() {
        if (!asked_) {
            if (!is_stopping()) return;
            ::kill(-group_, SIGTERM);
            asked_ = Clock::now();
        } else if (!killed_ && Clock::now() - *asked_ >= grace_before_kill) {
            ::kill(-group_, SIGKILL);
            killed_ = true;
        }
    }
    // What it started in the background goes with it.
    void finish() const {
        if (asked_) ::kill(-group_, SIGKILL);
    }
    bool stopped() const { return asked_.has_value(); }

private:
    pid_t group_;
    std::optional<Clock::time_point> asked_;
    bool killed_ = false;
};

// Reads the hook's output to its end and waits for its exit, looking at the stop as it goes. Once
// the stop has ended the hook, its output is not waited for: a child that left the group (setsid)
// may hold the pipe open for as long as it likes.
int wait_for_hook(pid_t pid, int output_fd, OutputLines& lines, GroupStop& stop) {
    bool open = true;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        stop.look();
        if (open && stop.stopped()) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        }
        if (open) {
            pollfd ready{output_fd, POLLIN, 0};
            if (::poll(&ready, 1, look_every_ms) > 0) {
                const ssize_t n = ::read(output_fd, buffer.data(), buffer.size());
                if (n > 0) lines.take(buffer.data(), static_cast<std::size_t>(n));
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) open = false;
            }
            continue;
        }
        int status = 0;
        const pid_t waited = ::waitpid(pid, &status, WNOHANG);
        if (waited == pid) return status;
        if (waited < 0 && errno != EINTR) return -1;
        ::poll(nullptr, 0, look_every_ms);  // an exit closed no pipe: a hook that closed its output
    }
}

}  // namespace

std::optional<fs::path> find_hook(const fs::path& hooks, const std::string& name) {
    const fs::path path = hooks / name;
    std::error_code error;
    if (!fs::is_regular_file(path, error) || ::access(path.c_str(), X_OK) != 0) return std::nullopt;
    return path;
}

HookEnd run_receive_hook(const HookRun& run, const HookOutput& output) {
    int input[2];
    int pipe_out[2];
    if (::pipe2(input, O_CLOEXEC) != 0) return HookEnd::Refused;
    FileDescriptor input_read{input[0]}, input_write{input[1]};
    if (::pipe2(pipe_out, O_CLOEXEC) != 0) return HookEnd::Refused;
    FileDescriptor output_read{pipe_out[0]}, output_write{pipe_out[1]};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input_read.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, output_write.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, output_write.get(), 2);
    posix_spawn_file_actions_addchdir_np(&actions, run.folder.c_str());
    pid_t pid = 0;
    const int spawned = spawn_hook(pid, run, &actions);
    posix_spawn_file_actions_destroy(&actions);
    input_read.reset();
    output_write.reset();
    if (spawned != 0) return HookEnd::Refused;

    GroupStop stop{pid};
    // A hook that stops reading (a broken pipe) has had its input; one that never reads while
    // its input pipe is full would hold the write: the input is small, as the update lines are.
    give_input(input_write.get(), run.input);
    input_write.reset();
    OutputLines lines{output};
    const int status = wait_for_hook(pid, output_read.get(), lines, stop);
    lines.finish();
    stop.finish();
    if (stop.stopped()) return HookEnd::Stopped;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? HookEnd::Passed : HookEnd::Refused;
}

}  // namespace morvik::network
