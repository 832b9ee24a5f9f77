// The snapshot a job ends with, and the one open_repository answers: built with a copy of the
// repository's stored remote checks, taken under their lock.
#pragma once

#include <string>

#include "app/app_state.hpp"
#include "core/result.hpp"
#include "git/snapshot/snapshot.hpp"

namespace morvik::jobs {

// Errors: "remote checks lock poisoned", the snapshot's.
Result<git::RepoSnapshot> snapshot_with_checks(app::AppState& state, const std::string& path);

}  // namespace morvik::jobs
