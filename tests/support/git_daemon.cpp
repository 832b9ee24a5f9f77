/*
 * Starts git daemon on a free loopback port, with up to five attempts, and builds URLs from the
 * port that worked. The constructor returns only once the port answers.
 */
#include "support/git_daemon.hpp"

#include <stdexcept>

namespace morvik::test {

GitDaemon::GitDaemon(const std::filesystem::path& base_path) {
    // Another program may take the port between the look-up and the daemon's bind: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = free_loopback_port();
        // The base path is given twice: the option maps URL paths into the folder, so "/a.git"
        // means a.git below it, and the last argument limits serving to that folder.
        auto child = std::make_unique<ChildProcess>(
            std::vector<std::string>{"git", "daemon", "--listen=127.0.0.1", "--port=" + std::to_string(port_),
                                     "--export-all", "--enable=receive-pack", "--reuseaddr",
                                     "--base-path=" + base_path.string(), base_path.string()},
            dir_ / "daemon.log");
        if (wait_for_loopback_port(port_, *child)) {
            // Kept only on success; a child that failed is destroyed before the next attempt.
            daemon_ = std::move(child);
            return;
        }
    }
    throw std::runtime_error("git daemon did not start");
}

GitDaemon::~GitDaemon() = default;

std::string GitDaemon::url(const std::string& relative) const {
    return "git://127.0.0.1:" + std::to_string(port_) + "/" + relative;
}

}  // namespace morvik::test
