// Starting the headless host and calling it through curl.
#include "support/running_host.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <thread>

#include "support/run_program.hpp"

namespace morvik::test {

namespace {

// Four 32-bit numbers of eight hex digits each make 32 characters. The zero padding keeps the
// length fixed: 255 becomes 000000ff.
std::string random_token() {
    std::random_device source;
    std::string token;
    for (int i = 0; i < 4; ++i) token += fmt::format("{:08x}", source());
    return token;
}

std::vector<std::string> host_command(const std::string& program, const std::filesystem::path& data_dir,
                                      const std::string& token, const std::vector<std::string>& extra_args) {
    std::vector<std::string> argv = {(binary_dir() / program).string(), "--data-dir", data_dir.string(),
                                     "--token", token};
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    return argv;
}

}  // namespace

// token_ is declared before child_, so it is ready when the command line that carries it is built.
// The port is learned from the host's log, which is searched again from its start in each round.
RunningHost::RunningHost(const std::filesystem::path& data_dir, const std::filesystem::path& log_file,
                         const std::vector<std::string>& extra_args, const std::string& program)
    : token_(random_token()), child_(host_command(program, data_dir, token_, extra_args), log_file) {
    // The slash after the digits makes sure the port is complete: a half-written line ending in
    // ":80" does not match and is read again later.
    const std::regex listening{R"(listening on http://127\.0\.0\.1:(\d+)/)"};
    // 2000 rounds of 10 ms allow about 20 seconds. A host that ends early or stays silent leaves
    // port_ at 0, so nothing is thrown and is_serving() answers false.
    for (int i = 0; i < 2000 && port_ == 0 && !child_.has_ended(); ++i) {
        std::smatch found;
        const std::string text = child_.log();
        if (std::regex_search(text, found, listening))
            port_ = std::stoi(found[1]);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Sends no signal; it suits a host that is expected to end by itself, and answers false if it is
// still running after the last round.
bool RunningHost::wait_until_ended() {
    for (int i = 0; i < 2000; ++i) {
        if (child_.has_ended()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string RunningHost::stop() {
    // Tells the destructor that the test has taken over judging how the host ended.
    stopped_ = true;
    const int status = child_.stop();
    // status is a raw wait status and not an exit code, so the macros have to decode it: on Linux,
    // exit code 3 arrives as 768.
    if (WIFEXITED(status)) return fmt::format("exit {}", WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return fmt::format("signal {}", WTERMSIG(status));
    return fmt::format("wait status {}", status);
}

RunningHost::~RunningHost() {
    if (port_ == 0 || stopped_) return;  // never served, or its test looked at how it ended
    const std::string ended = stop();
    // Records the failure without throwing, since an exception leaving a destructor would end the
    // whole test program.
    if (ended != "exit 0") ADD_FAILURE() << "the test host ended with " << ended << ":\n" << log();
}

// curl prints the reply's body, then a newline and the status code, as -w asks. Cutting at the
// last newline keeps those inside the body: a body {"a":1} followed by 200 gives status "200" and
// body {"a":1}. When no HTTP reply came, curl writes 000 as the code.
HostReply RunningHost::invoke(const std::string& command, const std::string& record) const {
    auto run =
        run_program({"curl", "-s", "--max-time", "30", "-w", "\n%{http_code}", "-X", "POST", "-H",
                     "X-Morvik-Token: " + token_, "-H", "Content-Type: application/json",
                     fmt::format("http://127.0.0.1:{}/invoke/{}", port_, command), "--data-binary", record});
    auto cut = run.out.rfind('\n');
    // No newline at all means curl did not get as far as writing the status, for example because
    // it could not be executed; the status is then empty.
    if (cut == std::string::npos) return {"", run.out};
    return {run.out.substr(cut + 1), run.out.substr(0, cut)};
}

HostReply start_push_of_main(const RunningHost& host, const std::string& repo_path) {
    // Pairs that each start with a string make nlohmann build a JSON object and not an array;
    // nullptr becomes null.
    const nlohmann::json record{{"repoPath", repo_path},  {"branch", "main"},     {"remote", "origin"},
                                {"remoteBranch", "main"}, {"setUpstream", false}, {"sshKeyPath", nullptr},
                                {"useAgent", false}};
    return host.invoke("start_push_job", record.dump());
}

// The bare repository is still empty on return, so the first push to it creates main.
HookedRemote hooked_remote(const std::filesystem::path& folder, const std::string& pre_receive) {
    const std::filesystem::path bare = folder / "srv.git";
    run_git(folder, {"init", "-q", "--bare", "-b", "main", bare.string()});
    write_file(bare / "hooks" / "pre-receive", pre_receive);
    // git skips a hook that is not executable.
    std::filesystem::permissions(bare / "hooks" / "pre-receive", std::filesystem::perms::owner_all);
    HookedRemote remote{bare, TempRepo::with_commits(1)};
    remote.pushing.git({"remote", "add", "origin", bare.string()});
    return remote;
}

}  // namespace morvik::test
