// A real ssh-agent on a socket of its own, holding the keys a test adds with ssh-add.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {

class SshAgent {
public:
    // Starts ssh-agent in the foreground and waits for its socket; throws when it does not start.
    SshAgent();
    ~SshAgent();
    SshAgent(const SshAgent&) = delete;
    SshAgent& operator=(const SshAgent&) = delete;

    // The value for SSH_AUTH_SOCK.
    std::filesystem::path socket() const { return dir_ / "agent.sock"; }
    // ssh-add of an unencrypted key file; throws when ssh-add fails.
    void add(const std::filesystem::path& key) const;

private:
    TempDir dir_;
    std::unique_ptr<ChildProcess> agent_;
};

}  // namespace morvik::test
