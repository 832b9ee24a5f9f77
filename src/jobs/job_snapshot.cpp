#include "jobs/job_snapshot.hpp"

#include "jobs/remote_checks.hpp"

namespace morvik::jobs {

Result<git::RepoSnapshot> snapshot_with_checks(app::AppState& state, const std::string& path) {
    auto checks = state.remote_checks.lock();
    if (!checks) return fail(checks.error());
    return git::snapshot_repository(path, find_remote_check(**checks, path));
}

}  // namespace morvik::jobs
