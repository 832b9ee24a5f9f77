// What a remote's advertisement says about a repository: which of its remote-tracking branches
// of that remote the server no longer has, and the server's tags.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.hpp"
#include "git/references/remote_check.hpp"
#include "network/advertised_refs.hpp"

namespace morvik::network {

// The record of one check made at checked_at. Errors: those of open_repo_at, libgit2's text when
// the references cannot be walked.
Result<git::RemoteCheck> remote_ref_scan(const std::string& path, const std::string& remote,
                                         const AdvertisedRefs& advertised, std::uint64_t checked_at);

// Whole seconds since the Unix epoch, 0 when the clock reads earlier.
std::uint64_t check_time();

}  // namespace morvik::network
