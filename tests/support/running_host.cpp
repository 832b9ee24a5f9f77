// Starting the headless host and calling it through curl.
#include "support/running_host.hpp"

#include <fmt/format.h>

#include <chrono>
#include <random>
#include <regex>
#include <thread>

#include "support/run_program.hpp"

namespace morvik::test {

namespace {

std::vector<std::string> host_command(const std::filesystem::path& data_dir, const std::string& token,
                                      const std::vector<std::string>& extra_args) {
    std::vector<std::string> argv{(binary_dir() / "morvik-test-host").string(), "--data-dir",
                                  data_dir.string(), "--token", token};
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    return argv;
}

std::string random_token() {
    std::random_device source;
    std::string token;
    for (int i = 0; i < 4; ++i) token += fmt::format("{:08x}", source());
    return token;
}

}  // namespace

RunningHost::RunningHost(const std::filesystem::path& data_dir, const std::filesystem::path& log_file,
                         const std::vector<std::string>& extra_args)
    : token_(random_token()), child_(host_command(data_dir, token_, extra_args), log_file) {
    const std::regex listening{R"(listening on http://127\.0\.0\.1:(\d+)/)"};
    for (int i = 0; i < 2000 && port_ == 0 && !child_.has_ended(); ++i) {
        std::smatch found;
        const std::string text = child_.log();
        if (std::regex_search(text, found, listening))
            port_ = std::stoi(found[1]);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool RunningHost::wait_until_ended() {
    for (int i = 0; i < 2000; ++i) {
        if (child_.has_ended()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

HostReply RunningHost::invoke(const std::string& command, const std::string& record) const {
    auto run =
        run_program({"curl", "-s", "--max-time", "30", "-w", "\n%{http_code}", "-X", "POST", "-H",
                     "X-Morvik-Token: " + token_, "-H", "Content-Type: application/json",
                     fmt::format("http://127.0.0.1:{}/invoke/{}", port_, command), "--data-binary", record});
    auto cut = run.out.rfind('\n');
    if (cut == std::string::npos) return {"", run.out};
    return {run.out.substr(cut + 1), run.out.substr(0, cut)};
}

}  // namespace morvik::test
