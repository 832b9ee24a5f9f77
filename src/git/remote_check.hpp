// What the last remote check of one remote found, as the snapshot reads it. The check jobs make
// and store these records (jobs/remote_checks.hpp); the engine only reads them.
#pragma once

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

}  // namespace morvik::git
