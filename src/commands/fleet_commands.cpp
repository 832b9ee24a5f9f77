/*
 * Forwards the status, join, leave and grid commands to the fleet client and hands back its
 * answers unchanged, and after a repository's status was read, gathers the registered fleet and
 * the library's labels to publish that status.
 */
#include "commands/fleet_commands.hpp"

#include "app/app_state.hpp"
#include "fleet/join_fleet.hpp"
#include "fleet/repo_statuses.hpp"

namespace morvik::commands {

fleet::FleetStatus fleet_status(fleet::Fleet& fleet) {
    return fleet::fleet_status(fleet);
}

boost::asio::awaitable<Result<fleet::FleetStatus>> fleet_join(app::AppHandle& app, fleet::Fleet& fleet,
                                                              std::string join_string, std::string name,
                                                              std::string password, std::string code) {
    auto joined = fleet::fleet_join(
        app, fleet, {std::move(join_string), std::move(name), std::move(password), std::move(code)});
    co_return co_await std::move(joined);
}

Result<fleet::FleetStatus> fleet_leave(app::AppHandle& app, fleet::Fleet& fleet) {
    return fleet::fleet_leave(fleet, app);
}

json::Value fleet_grid(fleet::Fleet& fleet) {
    return fleet::fleet_grid(fleet);
}

void publish_status_read(app::AppHandle& app, const std::string& path, const git::RepoStatus& status) {
    auto fleet = app.registry().find<fleet::Fleet>();
    auto state = app.registry().find<app::AppState>();
    // Both must be registered: without the application state there is no library to take labels
    // from, and nothing is published.
    if (!fleet || !state) return;
    std::optional<fleet::RepoLabels> labels;
    // Labels are optional: a lock that cannot be taken leaves them empty without holding the
    // status back.
    if (auto library = state->library.lock()) labels = fleet::library_repo_labels(**library, path);
    fleet::publish_repo_status(*fleet, app, labels, path, status);
}

}  // namespace morvik::commands
