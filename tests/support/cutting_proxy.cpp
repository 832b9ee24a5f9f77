/*
 * Runs the proxy script as a child process in a temporary folder and takes the port from the
 * script's ready message. Cuts are counted from a log in that folder, so each call sees the
 * current number.
 */
#include "support/cutting_proxy.hpp"

#include <algorithm>
#include <filesystem>

#include "support/python_server.hpp"

namespace morvik::test {

CuttingProxy::CuttingProxy(int target_port, long cut_after_bytes) {
    auto started = start_python_server(
        "cutting_proxy.py",
        {"--target", std::to_string(target_port), "--cut-after", std::to_string(cut_after_bytes)},
        dir_.path(), "the cutting proxy");
    proxy_ = std::move(started.process);
    port_ = started.ready.at("port").get<int>();
}

CuttingProxy::~CuttingProxy() = default;

int CuttingProxy::cuts() const {
    // A missing log counts as zero cuts.
    if (!std::filesystem::exists(dir_ / "cuts.log")) return 0;
    const std::string lines = read_file(dir_ / "cuts.log");
    return static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
}

}  // namespace morvik::test
