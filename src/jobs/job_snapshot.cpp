// A snapshot with the remote checks applied.
#include "jobs/job_snapshot.hpp"

#include <optional>

#include "git/base/changed_while_read.hpp"
#include "network/remote_checks.hpp"

namespace morvik::jobs {

Result<git::RepoSnapshot> snapshot_with_checks(app::AppState& state, const std::string& path) {
    // Copied and let go before the snapshot: a repository whose reading waits (a FIFO in its
    // folder, a slow disk) must not hold every other snapshot and the jobs' recording.
    std::optional<git::RepoRemoteChecks> stored;
    {
        auto checks = state.remote_checks.lock();
        if (!checks) return fail(checks.error());
        if (const auto* found = network::find_remote_check(**checks, path)) stored = *found;
    }
    return git::retry_changed_read(
        [&] { return git::snapshot_repository(path, stored ? &*stored : nullptr); });
}

}  // namespace morvik::jobs
