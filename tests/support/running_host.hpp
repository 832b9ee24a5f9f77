// The headless test host (morvik-test-host) started on a data folder, and calls to its commands
// over loopback HTTP with its token.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {

// A command's reply as the host answers it: the HTTP status ("200" for a value, "400" for an
// error text) and the reply's JSON text.
struct HostReply {
    std::string status;
    std::string body;
};

class RunningHost {
public:
    // Starts the host and waits until it prints its port or ends (a set-up step that fails ends it).
    // `program` is a host program of the build folder.
    RunningHost(const std::filesystem::path& data_dir, const std::filesystem::path& log_file,
                const std::vector<std::string>& extra_args = {},
                const std::string& program = "morvik-test-host");

    bool is_serving() const { return port_ != 0; }
    int port() const { return port_; }
    pid_t pid() const { return child_.pid(); }
    const std::string& token() const { return token_; }
    // What the host wrote so far (its log lines and, when set-up failed, its fatal message).
    std::string log() const { return child_.log(); }
    // Whether the host has ended, waiting for it up to 20 seconds.
    bool wait_until_ended();
    // Stops a serving host with SIGTERM and answers how it ended: "exit 0" for a clean stop,
    // "exit {code}" or "signal {number}" otherwise.
    std::string stop();
    // Stops the host; a host that served and then ended otherwise than with exit code 0 (a crash
    // at shutdown, a sanitizer's report) fails the running test, unless the test stopped it.
    ~RunningHost();
    RunningHost(const RunningHost&) = delete;
    RunningHost& operator=(const RunningHost&) = delete;

    // POST /invoke/{command} with the JSON argument record.
    HostReply invoke(const std::string& command, const std::string& record) const;

private:
    std::string token_;
    ChildProcess child_;
    int port_ = 0;
    bool stopped_ = false;
};

// Starts the push job of `main` to origin's `main`, as the window starts it: no upstream set, no
// key file, no agent.
HostReply start_push_of_main(const RunningHost& host, const std::string& repo_path);

// A bare repository "srv.git" in `folder` with that pre-receive hook, and a repository of one
// commit whose origin it is, for pushes that go through the hook.
struct HookedRemote {
    std::filesystem::path bare;
    TempRepo pushing;
};
HookedRemote hooked_remote(const std::filesystem::path& folder, const std::string& pre_receive);

}  // namespace morvik::test
