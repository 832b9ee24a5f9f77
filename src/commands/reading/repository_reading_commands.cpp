// The repository reading commands.
#include "commands/reading/repository_reading_commands.hpp"

#include "commands/dispatch/guarded_operation.hpp"
#include "commands/fleet/fleet_commands.hpp"
#include "core/panic_hook.hpp"
#include "git/base/changed_while_read.hpp"
#include "jobs/job_snapshot.hpp"

namespace morvik::commands {

Result<git::RepoSnapshot> open_repository(app::AppState& state, const std::string& path) {
    // The first claim in this process, when nothing runs there, puts back links an unfinished
    // operation left aside.
    if (state.jobs) RepositoryClaim::take(*state.jobs, path);
    return jobs::snapshot_with_checks(state, path);
}

Result<git::RepoStatus> repo_status(app::AppHandle& app, const std::string& path) {
    // Publishing to the fleet never changes the reply.
    try {
        auto status = git::retry_changed_read([&] { return git::repo_status(path); });
        if (status) publish_status_read(app, path, *status);
        return status;
    } catch (...) {
        return fail(log_panic(std::current_exception()));
    }
}

}  // namespace morvik::commands
