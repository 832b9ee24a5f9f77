/*
 * Runs a real sshd on a loopback port, with its configuration, keys and log in one temporary
 * folder. The constructor makes the host keys and the client key, authorizes the client key, and
 * then tries ports until sshd accepts a connection. Tests then take the address from url, the
 * login key from client_key and the expected host keys from host_keys. Everything on disk lives in
 * dir_, so the paths handed out are good only as long as the server object.
 */
#include "support/sshd_server.hpp"

#include <pwd.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

#include "support/run_program.hpp"

namespace morvik::test {
namespace {

std::string current_user() {
    if (passwd* entry = getpwuid(getuid())) return entry->pw_name;
    throw std::runtime_error("cannot tell the current user");
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Reads the key's kind and Base64 text as the first two words of the .pub line. The fingerprint
// comes from ssh-keygen -l, which prints the bit count first, as in "256 SHA256:...", so the
// second word is taken.
SshdHostKey read_host_key(const std::filesystem::path& private_key) {
    std::filesystem::path public_key = private_key;
    // += extends the file name itself, where / would name an entry below it.
    public_key += ".pub";
    std::istringstream line(read_file(public_key));
    SshdHostKey key;
    line >> key.kind >> key.key;
    ProgramRun listed = run_program({"ssh-keygen", "-l", "-E", "sha256", "-f", public_key.string()});
    if (listed.exit_code != 0) throw std::runtime_error("ssh-keygen -l failed: " + listed.err);
    std::istringstream words(listed.out);
    std::string bits;
    words >> bits >> key.sha256;
    return key;
}

std::string config_text(const std::filesystem::path& dir, int port, const std::string& user,
                        const std::vector<std::filesystem::path>& host_keys,
                        const std::string& force_command) {
    std::ostringstream config;
    config << "Port " << port << "\n"
           << "ListenAddress 127.0.0.1\n";
    for (const auto& key : host_keys) config << "HostKey " << key.string() << "\n";
    // The session's PATH holds git's folder, so that the login shell finds git-upload-pack.
    std::filesystem::path git = find_program("git");
    // If git is not found, /usr/bin stands in, so the PATH below does not begin with an empty
    // entry.
    std::string git_folder = git.empty() ? "/usr/bin" : git.parent_path().string();
    // StrictModes no keeps sshd from refusing authorized_keys because of the owner or mode of the
    // folders above it. prohibit-password still lets root log in by key, for tests that run as
    // root.
    config << "PidFile " << (dir / "sshd.pid").string() << "\n"
           << "AuthorizedKeysFile " << (dir / "authorized_keys").string() << "\n"
           << "AllowUsers " << user << "\n"
           << "PermitRootLogin prohibit-password\n"
           << "PubkeyAuthentication yes\n"
           << "PasswordAuthentication no\n"
           << "KbdInteractiveAuthentication no\n"
           << "UsePAM no\n"
           << "StrictModes no\n"
           << "SetEnv PATH=" << git_folder << ":/usr/local/bin:/usr/bin:/bin\n"
           << "LogLevel VERBOSE\n";
    if (!force_command.empty()) config << "ForceCommand " << force_command << "\n";
    return config.str();
}

}  // namespace

// An empty passphrase gives an unencrypted key, and -N passes it on the command line so that
// ssh-keygen does not prompt.
void make_ssh_key(const std::filesystem::path& path, const std::string& type, const std::string& passphrase) {
    ProgramRun made = run_program(
        {"ssh-keygen", "-q", "-t", type, "-N", passphrase, "-C", "morvik-test", "-f", path.string()});
    if (made.exit_code != 0) throw std::runtime_error("ssh-keygen failed: " + made.err);
}

SshdServer::SshdServer(SshdOptions options) : user_(current_user()) {
    // sshd refuses to start without its privilege-separation folder.
    std::error_code ignored;
    // An ordinary user may not create this folder, but it may exist already, so a failure is
    // ignored here; if it matters, sshd does not start and the constructor throws below.
    std::filesystem::create_directories("/run/sshd", ignored);
    std::filesystem::path sshd = find_program("sshd");
    if (sshd.empty()) throw std::runtime_error("sshd is not installed");

    std::vector<std::filesystem::path> key_files;
    for (const auto& type : options.host_key_types) {
        std::filesystem::path key = dir_ / ("ssh_host_" + type + "_key");
        make_ssh_key(key, type);
        key_files.push_back(key);
        host_keys_[type] = read_host_key(key);
    }
    make_ssh_key(client_key(), "ed25519", options.client_key_passphrase);
    // The list starts with the client key alone; authorize appends to it.
    write_file(dir_ / "authorized_keys", read_file(client_public_key()));

    // Another program may take the port between the look-up and sshd's bind: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = free_loopback_port();
        write_file(dir_ / "sshd_config",
                   config_text(dir_.path(), port_, user_, key_files, options.force_command));
        auto child = std::make_unique<ChildProcess>(
            std::vector<std::string>{sshd.string(), "-D", "-e", "-f", (dir_ / "sshd_config").string()},
            dir_ / "sshd.log");
        if (wait_for_loopback_port(port_, *child)) {
            sshd_ = std::move(child);
            return;
        }
    }
    // No child is left at this point; log() reads the file and so still works.
    throw std::runtime_error("sshd did not start: " + log());
}

// sshd_ is declared last and so goes first, before the folder with its configuration and keys is
// removed.
SshdServer::~SshdServer() = default;

std::string SshdServer::url(const std::filesystem::path& repository) const {
    return "ssh://" + user_ + "@" + host() + ":" + std::to_string(port_) +
           std::filesystem::absolute(repository).string();
}

// Rewrites the whole file with the new key at its end. Trimming the key and adding one newline
// keeps one key to a line, which the next call relies on.
void SshdServer::authorize(const std::filesystem::path& public_key) const {
    write_file(dir_ / "authorized_keys",
               read_file(dir_ / "authorized_keys") + trimmed(read_file(public_key)) + "\n");
}

// type is a name from host_key_types, such as "ed25519", and not the kind "ssh-ed25519". The
// reference points into the server's own map and ends with the server.
const SshdHostKey& SshdServer::host_key(const std::string& type) const {
    auto found = host_keys_.find(type);
    if (found == host_keys_.end()) throw std::out_of_range("the server has no " + type + " host key");
    return found->second;
}

// Answers an empty text when the log cannot be read, so that the constructor's error message can
// be built even then.
std::string SshdServer::log() const {
    try {
        return read_file(dir_ / "sshd.log");
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace morvik::test
