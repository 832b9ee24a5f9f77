// The fleet commands: the status, joining and leaving, and the grid of every machine's
// repositories.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>

#include "app/app_handle.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"
#include "fleet/fleet_state.hpp"
#include "git/snapshot/repo_status.hpp"

namespace morvik::commands {

fleet::FleetStatus fleet_status(fleet::Fleet& fleet);
boost::asio::awaitable<Result<fleet::FleetStatus>> fleet_join(app::AppHandle& app, fleet::Fleet& fleet,
                                                              std::string join_string, std::string name,
                                                              std::string password, std::string code);
Result<fleet::FleetStatus> fleet_leave(app::AppHandle& app, fleet::Fleet& fleet);
json::Value fleet_grid(fleet::Fleet& fleet);
boost::asio::awaitable<Result<fleet::FleetStatus>> fleet_take_command(app::AppHandle& app,
                                                                      fleet::Fleet& fleet,
                                                                      std::string password, std::string code);
boost::asio::awaitable<Result<fleet::FleetStatus>> fleet_drop_command(app::AppHandle& app,
                                                                      fleet::Fleet& fleet);
boost::asio::awaitable<Result<json::Value>> fleet_call(app::AppHandle& app, fleet::Fleet& fleet,
                                                       std::string machine, std::string command,
                                                       json::Value args);

// After a status read of `path`: records it for the fleet and spreads it when it changed (the
// library's labels are read here, under its lock). Nothing when no Fleet is registered.
void publish_status_read(app::AppHandle& app, const std::string& path, const git::RepoStatus& status);

}  // namespace morvik::commands
