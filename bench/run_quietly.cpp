// Starting a program with posix_spawn, its output sent to /dev/null.
#include "run_quietly.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <stdexcept>

// Runs a child process with both output streams discarded and waits for it, turning its end into
// one number or, for run_or_throw, an exception. The child gets this process's environment, so
// variables set earlier with setenv reach it.
extern char** environ;

namespace morvik::bench {

int run_quietly(const std::vector<std::string>& argv, long* peak_kib) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    // These pointers borrow from argv, which outlives the spawn; the list must end with a null
    // pointer.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) < 0) return -1;
    if (peak_kib) *peak_kib = usage.ru_maxrss;
    // A child ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void run_or_throw(const std::vector<std::string>& argv) {
    if (run_quietly(argv) != 0) {
        std::string line;
        for (const auto& a : argv) line += " " + a;
        throw std::runtime_error("failed:" + line);
    }
}

}  // namespace morvik::bench
