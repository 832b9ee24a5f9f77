// git http-backend behind a small HTTP server (tests/support/git_http_server.py) on 127.0.0.1,
// serving the repositories under a folder for fetches and pushes over http://.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {

class GitHttpServer {
public:
    // With a password ("user:secret"), every request needs Basic authentication with it and
    // is answered 401 without. Throws when the server does not start.
    explicit GitHttpServer(const std::filesystem::path& root, const std::string& password = {});
    ~GitHttpServer();
    GitHttpServer(const GitHttpServer&) = delete;
    GitHttpServer& operator=(const GitHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:{port}/{relative path}".
    std::string url(const std::string& relative) const;

private:
    TempDir dir_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> server_;
};

}  // namespace morvik::test
