// The fleet commands' bodies over the fleet client.
#include "commands/fleet/fleet_commands.hpp"

#include "app/app_state.hpp"
#include "commands/dispatch/runtime.hpp"
#include "core/unicode_text.hpp"
#include "fleet/join_fleet.hpp"
#include "fleet/remote_calls.hpp"
#include "fleet/repo_statuses.hpp"
#include "wire/server_message_text.hpp"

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

// Sends the request from the blocking pool and stores a certificate only when a CommandMessage
// comes back. A failed exchange, a refusal or another message returns an error before the stored
// certificate is touched.
boost::asio::awaitable<Result<fleet::FleetStatus>> fleet_take_command(app::AppHandle& app,
                                                                      fleet::Fleet& fleet,
                                                                      std::string password,
                                                                      std::string code) {
    // `fleet` is captured by reference and must outlive the work on the pool. Only the code is
    // trimmed: " 123 " goes out as "123", while spaces around the password are sent as given.
    auto request = [&fleet, password, code = trim(code)] {
        return fleet::request_reply(*fleet.shared, wire::TakeCommandRequest{password, code});
    };
    auto answer = co_await run_blocking(std::move(request));
    if (!answer) co_return fail(answer.error());
    // A refusal is a delivered reply, so it passes the error check above; its reason becomes the
    // error text here.
    if (const auto* refused = std::get_if<wire::RefusedMessage>(&*answer)) co_return fail(refused->reason);
    const auto* granted = std::get_if<wire::CommandMessage>(&*answer);
    if (!granted) co_return fail(wire::unexpected_answer(*answer));
    // The temporary from lock_fleet ends with this statement, so it is not held while the status
    // is emitted and read below.
    fleet::lock_fleet(fleet)->cert = granted->cert;
    fleet::emit_fleet_status(app, *fleet.shared);
    co_return fleet::fleet_status(fleet);
}

boost::asio::awaitable<Result<fleet::FleetStatus>> fleet_drop_command(app::AppHandle& app,
                                                                      fleet::Fleet& fleet) {
    // The certificate goes first, so no call can use it while the server is told.
    fleet::lock_fleet(fleet)->cert.reset();
    auto request = [&fleet] { return fleet::request_reply(*fleet.shared, wire::DropCommandRequest{}); };
    (void)co_await run_blocking(std::move(request));
    // The request's result was discarded, so a failed exchange does not fail this command, and
    // nothing here puts the certificate back.
    fleet::emit_fleet_status(app, *fleet.shared);
    co_return fleet::fleet_status(fleet);
}

boost::asio::awaitable<Result<json::Value>> fleet_call(app::AppHandle& app, fleet::Fleet& fleet,
                                                       std::string machine, std::string command,
                                                       json::Value args) {
    // The strings and arguments are copied into the closure, but `app` and `fleet` must stay alive
    // until it has run.
    auto call = [&app, &fleet, machine, command, args] {
        return fleet::remote_call(app, *fleet.shared, machine, command, args);
    };
    co_return co_await run_blocking(std::move(call));
}

void publish_status_read(app::AppHandle& app, const std::string& path, const git::RepoStatus& status) {
    auto fleet = app.registry().find<fleet::Fleet>();
    auto state = app.registry().find<app::AppState>();
    if (!fleet || !state) return;
    std::optional<fleet::RepoLabels> labels;
    // The library lock lasts only for this if statement, so it is released before publishing. If
    // it cannot be taken, labels stays empty and the status is still passed on.
    if (auto library = state->library.lock()) labels = fleet::library_repo_labels(**library, path);
    fleet::publish_repo_status(*fleet, app, labels, path, status);
}

}  // namespace morvik::commands
