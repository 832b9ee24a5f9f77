// The repository reading commands.
#include "commands/repository_reading_commands.hpp"

#include "commands/fleet_commands.hpp"
#include "commands/runtime.hpp"
#include "core/panic_hook.hpp"
#include "git/changed_while_read.hpp"
#include "jobs/job_snapshot.hpp"

namespace morvik::commands {

Result<git::RepoSnapshot> open_repository(app::AppState& state, const std::string& path) {
    return jobs::snapshot_with_checks(state, path);
}

boost::asio::awaitable<Result<git::RepoStatus>> repo_status(app::AppHandle& app, std::string path) {
    // Named, not a temporary in the co_await expression: g++ 12 destroys such a temporary twice.
    // Publishing to the fleet never changes the reply.
    auto read = [&app, path] {
        auto status = git::retry_changed_read([&] { return git::repo_status(path); });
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
