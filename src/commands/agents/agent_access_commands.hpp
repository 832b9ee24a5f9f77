// The agent access screen's commands: the stored rules, their changes, turning the agent
// endpoint on and off, and dropping one connected agent. Every change is saved at once and
// announced with "agent-status".
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "agent/access_library.hpp"
#include "agent/agent_access.hpp"
#include "agent/mode.hpp"
#include "agent/scope.hpp"
#include "app/app_handle.hpp"
#include "app/app_state.hpp"
#include "commands/agents/agent_status.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"

namespace morvik::commands {

// The confirmation dialog; yes only when the confirming button is chosen.
bool ask_confirmation(app::AppHandle& app, const std::string& title, const std::string& message,
                      const std::string& confirm_label);

// A change of the rules, given the library's facts; it may be applied more than once.
using AccessChange = std::function<Status(agent::AgentAccess&, const agent::AccessLibrary&)>;

// Applies the change, asks "Allow without asking" when it newly lets agents push, discard or drop
// stashes without asking, saves agent-access.json and emits "agent-status". Changes run one at a
// time, and the change is applied to the rules stored when it is saved, so nothing stored meanwhile
// is lost. Errors: the change's, "Allowing without asking was declined: nothing changed.", the
// writer's, "library lock poisoned", "agent access lock poisoned".
Result<agent::AgentAccess> apply_access_change(app::AppHandle& app, app::AppState& state,
                                               const AccessChange& change);

// Reads only. Error: "agent access lock poisoned".
Result<agent::AgentAccess> get_agent_access(app::AppState& state);

// The level's rules for each repository, or their own rules removed without a level (null).
Result<agent::AgentAccess> set_agent_access(app::AppHandle& app, app::AppState& state,
                                            const std::vector<std::string>& repo_ids,
                                            const std::optional<json::Value>& level);

Result<agent::AgentAccess> set_agent_rules(app::AppHandle& app, app::AppState& state, agent::Scope scope,
                                           const std::optional<std::string>& id, const agent::Rules& rules);

// Empties every rule and remembered session.
Result<agent::AgentAccess> clear_agent_access(app::AppHandle& app, app::AppState& state);

// Asks "Agent access" first; a declined question answers the status unchanged. Error: "could not
// listen on {name}: {cause}", the data folder's, "agent lock poisoned".
boost::asio::awaitable<Result<AgentAccessStatus>> enable_agent_access(app::AppHandle& app,
                                                                      app::AppState& state);
Result<AgentAccessStatus> turn_agent_access_on(app::AppHandle& app, app::AppState& state,
                                               boost::asio::io_context& io,
                                               boost::asio::thread_pool& blocking);

// Stops the endpoint and drops every connected agent, also when none ran.
Result<AgentAccessStatus> disable_agent_access(app::AppHandle& app, app::AppState& state);

// Error: "that agent isn't connected any more".
Result<AgentAccessStatus> disconnect_agent(app::AppHandle& app, app::AppState& state, std::uint64_t id);

// The endpoint's notifier: refreshes the remembered sessions of the connected agents (saved when
// one was found) and emits "agent-status".
void agents_changed(app::AppHandle& app);

}  // namespace morvik::commands
