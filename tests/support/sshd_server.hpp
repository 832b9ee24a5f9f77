// A real OpenSSH server on 127.0.0.1 for network tests: its own configuration, host keys and
// port in a temporary folder, a key of the test's own that may log in, and git reachable as the
// login shell's command, so that git-upload-pack and git-receive-pack work over it.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {

struct SshdOptions {
    // Host key types as ssh-keygen names them ("ed25519", "ecdsa", "rsa"), one key each.
    std::vector<std::string> host_key_types = {"ed25519", "ecdsa"};
    // The passphrase of the client key that may log in; empty: none.
    std::string client_key_passphrase;
    // Run in place of whatever the client asks for (sshd's ForceCommand); empty: none.
    std::string force_command;
};

// One host key of the server as an OpenSSH key line carries it.
struct SshdHostKey {
    std::string kind;    // "ssh-ed25519", "ecdsa-sha2-nistp256", "ssh-rsa"
    std::string key;     // the key blob in Base64
    std::string sha256;  // "SHA256:…" as ssh-keygen -l shows it
};

class SshdServer {
public:
    // Starts sshd and waits until it accepts connections; throws with sshd's log when it cannot.
    explicit SshdServer(SshdOptions options = {});
    ~SshdServer();
    SshdServer(const SshdServer&) = delete;
    SshdServer& operator=(const SshdServer&) = delete;

    static std::string host() { return "127.0.0.1"; }
    int port() const { return port_; }
    // The user that logs in: the one the tests run as.
    const std::string& user() const { return user_; }
    // "ssh://{user}@127.0.0.1:{port}{absolute path}".
    std::string url(const std::filesystem::path& repository) const;

    // The private key file that may log in, and its public half.
    std::filesystem::path client_key() const { return dir_ / "client_key"; }
    std::filesystem::path client_public_key() const { return dir_ / "client_key.pub"; }
    // Lets another public key log in too (the server reads the list at every sign-in).
    void authorize(const std::filesystem::path& public_key) const;

    // The host keys by ssh-keygen type name, read from the key files.
    const std::map<std::string, SshdHostKey>& host_keys() const { return host_keys_; }
    const SshdHostKey& host_key(const std::string& type) const;
    // What sshd has logged so far.
    std::string log() const;

private:
    TempDir dir_;
    int port_ = 0;
    std::string user_;
    std::map<std::string, SshdHostKey> host_keys_;
    std::unique_ptr<ChildProcess> sshd_;
};

// Makes a key pair with ssh-keygen at path (and path.pub); throws when ssh-keygen fails.
void make_ssh_key(const std::filesystem::path& path, const std::string& type,
                  const std::string& passphrase = "");

}  // namespace morvik::test
