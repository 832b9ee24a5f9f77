/*
 * Runs a program to its end and returns its exit code with everything it printed. run_program
 * forks; the child puts the pipes on its standard streams, applies the options and executes the
 * program. The parent passes its pipe ends to drain, which feeds the input and collects both
 * outputs, and only then reaps the child. That order matters, because a child blocked on a full
 * output pipe would not exit.
 */
#include "support/run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace morvik::test {
namespace {

// Takes over the descriptors, with -1 marking one that is absent or already closed. Both outputs
// are polled together, so a child that fills one pipe is not stuck while the parent waits on the
// other.
void drain(int out_fd, int err_fd, int in_fd, const std::string& input, ProgramRun& run) {
    size_t written = 0;
    if (in_fd >= 0 && input.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    char buf[8192];
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
        // Closed descriptors are left out, so a stream's place in fds changes from round to round;
        // the loop below therefore tells streams apart by descriptor and not by index.
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        if (poll(fds, n, -1) < 0) break;
        for (int i = 0; i < n; ++i) {
            // Hang-up sets revents too, which leads to the read of 0 bytes that closes the stream.
            if (!fds[i].revents) continue;
            if (fds[i].fd == in_fd) {
                ssize_t w = write(in_fd, input.data() + written, input.size() - written);
                if (w > 0) written += size_t(w);
                if (w <= 0 || written == input.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            ssize_t r = read(fds[i].fd, buf, sizeof buf);
            std::string& sink = fds[i].fd == out_fd ? run.out : run.err;
            if (r > 0) {
                sink.append(buf, size_t(r));
                continue;
            }
            close(fds[i].fd);
            (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
        }
    }
    // The program may close both outputs before it has taken all its input; the rest is then
    // dropped.
    if (in_fd >= 0) close(in_fd);
}

}  // namespace

ProgramRun run_program(const std::vector<std::string>& argv, const RunOptions& options) {
    int out[2], err[2], in[2];
    if (pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC) || pipe2(in, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        // Removal comes before setting, so a name in both options ends up set. execvp searches the
        // PATH that results.
        for (const auto& name : options.unset_env) unsetenv(name.c_str());
        for (const auto& [k, v] : options.env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    close(in[0]);
    ProgramRun run;
    // Without options.input the write end is closed right here, so the child reads end of file
    // instead of waiting.
    drain(out[0], err[0], options.input ? in[1] : (close(in[1]), -1), options.input.value_or(""), run);
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal is reported as shells do it: SIGKILL, number 9, gives 137.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::filesystem::path binary_dir() {
    if (const char* dir = std::getenv("MORVIK_BINARY_DIR")) return dir;
    return std::filesystem::current_path();
}

}  // namespace morvik::test
