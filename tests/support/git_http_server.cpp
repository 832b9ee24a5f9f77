/*
 * Starts the Python HTTP server for a repository folder as a child process, takes its port from
 * the ready message and builds URLs from it.
 */
#include "support/git_http_server.hpp"

#include <fmt/format.h>

#include "support/python_server.hpp"

namespace morvik::test {

GitHttpServer::GitHttpServer(const std::filesystem::path& root, const std::string& password) {
    std::vector<std::string> arguments{"--root", root.string()};
    // With an empty password the option is left out altogether, so the script is started with the
    // root alone.
    if (!password.empty()) arguments.insert(arguments.end(), {"--password", password});
    auto started = start_python_server("git_http_server.py", arguments, dir_.path(), "the git HTTP server");
    server_ = std::move(started.process);
    port_ = started.ready.at("port").get<int>();
}

GitHttpServer::~GitHttpServer() = default;

std::string GitHttpServer::url(const std::string& relative) const {
    return fmt::format("http://127.0.0.1:{}/{}", port_, relative);
}

}  // namespace morvik::test
