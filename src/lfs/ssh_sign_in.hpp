// Signing in to an LFS server over SSH ("git-lfs-authenticate"): what a running job lends for it
// and what the server answers.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "lfs/http_agent.hpp"
#include "lfs/lfs_endpoint.hpp"
#include "sshtrust/host_key_check.hpp"
#include "sshtrust/known_hosts.hpp"

namespace morvik::lfs {

using LfsPassphraseProvider = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// What the running job lends the sign-in: its working copy of the known hosts (the trust check
// records into it), its passphrase source and trust asker, and the repository's SSH settings.
struct LfsSshContext {
    sshtrust::KnownHosts* known_hosts = nullptr;
    LfsPassphraseProvider passphrases;
    sshtrust::JobQuestionAsker asker;
    std::optional<std::filesystem::path> key_path;
    bool use_agent = false;
};

struct SignIn {
    HttpHeaders headers;
    std::optional<std::string> href;
    std::optional<std::chrono::steady_clock::time_point> expires;
};

// Runs "git-lfs-authenticate {path} {operation}" over SSH after the host-key check, with the SSH
// agent or the key file, and reads its answer. Errors: "could not reach {host}: {cause}", "{host}
// sent no usable host key", the trust check's refusal, the authentication's texts, "{host}
// wouldn't run git-lfs-authenticate: {cause}", "{host} refused git-lfs-authenticate[: {stderr}]",
// "git-lfs-authenticate answered something unreadable ({cause})".
// The JSON git-lfs-authenticate prints: href, header (sorted by name, then value), expires_in.
Result<SignIn> read_sign_in_answer(std::string_view text);

Result<SignIn> ssh_sign_in(const SshTarget& target, const std::string& operation,
                           const LfsSshContext& context);

}  // namespace morvik::lfs
