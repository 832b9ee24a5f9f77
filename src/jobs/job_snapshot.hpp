// What the jobs share at their start and end: the SSH settings from the start command's values,
// and the snapshot taken with the repository's stored remote checks.
#pragma once

#include <optional>
#include <string>

#include "app/app_state.hpp"
#include "core/result.hpp"
#include "git/snapshot.hpp"
#include "jobs/credential_callback.hpp"

namespace morvik::jobs {

CredentialSettings credential_settings(const std::optional<std::string>& key_path, bool use_agent);

// Holds the remote-checks lock for the snapshot. Errors: "remote checks lock poisoned", the
// snapshot's.
Result<git::RepoSnapshot> snapshot_with_remote_checks(app::AppState& state, const std::string& path);

}  // namespace morvik::jobs
