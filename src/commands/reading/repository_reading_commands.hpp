// The repository reading commands: the snapshot of an opened repository with its recorded remote
// checks, and the status summary of a library repository.
#pragma once

#include <string>

#include "app/app_handle.hpp"
#include "app/app_state.hpp"
#include "core/result.hpp"
#include "git/snapshot/repo_status.hpp"
#include "git/snapshot/snapshot.hpp"

namespace morvik::commands {

// Builds the snapshot with a copy of the repository's stored remote checks, taken under their lock
// and let go before the repository is read, so that a repository whose reading waits holds no
// other snapshot and no job's recording. Errors: "remote checks lock poisoned", and those of
// snapshot_repository.
Result<git::RepoSnapshot> open_repository(app::AppState& state, const std::string& path);

// Reads the status and publishes it to the fleet; its row runs it on the runtime's blocking pool.
// Errors: those of repo_status, or the failed read's own text.
Result<git::RepoStatus> repo_status(app::AppHandle& app, const std::string& path);

}  // namespace morvik::commands
