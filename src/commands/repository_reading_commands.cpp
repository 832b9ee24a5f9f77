// The repository reading commands.
#include "commands/repository_reading_commands.hpp"

#include "commands/fleet_commands.hpp"
#include "core/panic_hook.hpp"

namespace morvik::commands {

Result<git::RepoSnapshot> open_repository(app::AppState& state, const std::string& path) {
    auto checks = state.remote_checks.lock();
    if (!checks) return fail(checks.error());
    return git::snapshot_repository(path, jobs::find_remote_check(**checks, path));
}

Result<git::RepoStatus> repo_status(app::AppHandle& app, const std::string& path) {
    // Publishing to the fleet never changes the reply.
    try {
        auto status = git::repo_status(path);
        if (status) publish_status_read(app, path, *status);
        return status;
    } catch (...) {
        return fail(log_panic(std::current_exception()));
    }
}

}  // namespace morvik::commands
