// Signing in to an LFS server over SSH ("git-lfs-authenticate"): what a running job lends for it
// and what the server answers.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "lfs/http_agent.hpp"
#include "lfs/lfs_endpoint.hpp"

namespace morvik::lfs {

// TODO(#30): the known-hosts store, passphrase provider and question asker of the running job.
struct LfsSshContext {
    std::filesystem::path key_path;
    bool use_agent = true;
};

struct SignIn {
    HttpHeaders headers;
    std::optional<std::string> href;
    std::optional<std::chrono::steady_clock::time_point> expires;
};

// TODO(#30): run "git-lfs-authenticate {path} {operation}" over SSH. Until then it signs in
// nowhere and says so: "can't sign in to {host} over SSH for Git LFS yet".
Result<SignIn> ssh_sign_in(const SshTarget& target, const std::string& operation,
                           const LfsSshContext& context);

}  // namespace morvik::lfs
