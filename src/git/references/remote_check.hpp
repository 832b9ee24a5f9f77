// What the last remote check of one remote found, as the snapshot reads it. The check jobs make
// and store these records (network/remote_checks.hpp); the engine only reads them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace morvik::git {

struct RemoteCheck {
    std::uint64_t checked_at = 0;  // seconds since the Unix epoch
    // Branch name without the remote, to the commit id its remote-tracking branch had when the
    // server no longer held the branch.
    std::map<std::string, std::string> missing;
    // Tag name to the commit id the server advertised; none when the check did not list tags.
    std::optional<std::map<std::string, std::string>> tags;
    friend bool operator==(const RemoteCheck&, const RemoteCheck&) = default;
};

// The checks of one repository, by remote name.
using RepoRemoteChecks = std::map<std::string, RemoteCheck>;

// The last check of `remote`, or none.
inline const RemoteCheck* check_of(const RepoRemoteChecks* checks, const std::string& remote) {
    if (!checks) return nullptr;
    auto found = checks->find(remote);
    return found == checks->end() ? nullptr : &found->second;
}

// When `remote` was last checked, as the snapshot shows it; none when never.
inline std::optional<std::int64_t> checked_at_of(const RepoRemoteChecks* checks, const std::string& remote) {
    const RemoteCheck* check = check_of(checks, remote);
    if (!check) return std::nullopt;
    return static_cast<std::int64_t>(std::min<std::uint64_t>(check->checked_at, INT64_MAX));
}

}  // namespace morvik::git
