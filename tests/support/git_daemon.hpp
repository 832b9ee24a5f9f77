// A real git daemon on 127.0.0.1 serving the bare repositories under a folder, for fetches and
// pushes without SSH.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {

class GitDaemon {
public:
    // Serves every repository under base_path (--export-all, receive-pack on); throws when it
    // does not start.
    explicit GitDaemon(const std::filesystem::path& base_path);
    ~GitDaemon();
    GitDaemon(const GitDaemon&) = delete;
    GitDaemon& operator=(const GitDaemon&) = delete;

    int port() const { return port_; }
    // "git://127.0.0.1:{port}/{relative path}".
    std::string url(const std::string& relative) const;

private:
    TempDir dir_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> daemon_;
};

}  // namespace morvik::test
