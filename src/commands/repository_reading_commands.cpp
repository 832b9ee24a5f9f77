// The repository reading commands.
#include "commands/repository_reading_commands.hpp"

#include "commands/fleet_commands.hpp"
#include "commands/runtime.hpp"
#include "core/panic_hook.hpp"

namespace morvik::commands {

Result<git::RepoSnapshot> open_repository(app::AppState& state, const std::string& path) {
    auto checks = state.remote_checks.lock();
    if (!checks) return fail(checks.error());
    return git::snapshot_repository(path, jobs::find_remote_check(**checks, path));
}

boost::asio::awaitable<Result<git::RepoStatus>> repo_status(app::AppHandle& app, std::string path) {
    // Named, not a temporary in the co_await expression: g++ 12 destroys such a temporary twice.
    // Publishing to the fleet never changes the reply.
    auto read = [&app, path] {
        auto status = git::repo_status(path);
        if (status) publish_status_read(app, path, *status);
        return status;
    };
    try {
        auto status = co_await run_blocking(std::move(read));
        co_return status;
    } catch (...) {
        co_return fail(log_panic(std::current_exception()));
    }
}

}  // namespace morvik::commands
