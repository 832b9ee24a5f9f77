// Remembered agent sessions: their rules, forgetting them, and the "Session permissions" question
// that lets one connection use the extra permissions given to its session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "agent/agent_access.hpp"
#include "agent/mode.hpp"
#include "app/app_handle.hpp"
#include "app/app_state.hpp"
#include "commands/agents/agent_status.hpp"
#include "core/result.hpp"

namespace morvik::commands {

// Non-empty rules remember the session (taking a connected agent's label and folder); empty ones
// remove the repository from it. Errors: the rules' own, "which session?", "no repository with id {}".
Result<agent::AgentAccess> set_session_rules(app::AppHandle& app, app::AppState& state,
                                             const std::string& session, const std::string& repo_id,
                                             const agent::Rules& rules);

// One repository of the session, or the whole session; an unknown session changes nothing.
Result<agent::AgentAccess> forget_session(app::AppHandle& app, app::AppState& state,
                                          const std::string& session,
                                          const std::optional<std::string>& repo_id);

// Forgets every session last seen more than `days` days ago.
Result<agent::AgentAccess> forget_unseen_sessions(app::AppHandle& app, app::AppState& state,
                                                  std::uint32_t days);

// Asks the question, forced, for each connected agent of a session (of this one when given) that
// has not been granted yet, and answers the status.
Result<AgentAccessStatus> confirm_session_connections(app::AppHandle& app, app::AppState& state,
                                                      const std::optional<std::string>& session);

enum class AskAgain { No, Forced };

// Whether the connected agent may use its session's extra permissions. Asks only when the session
// gives more than the repositories' own rules somewhere and no answer holds for the connection
// (forced: unless the answer is yes); questions come one at a time. Never fails: every obstacle
// answers no without asking.
bool confirm_session_permissions(app::AppHandle& app, app::AppState& state, std::uint64_t agent_id,
                                 const std::string& session, AskAgain ask);

}  // namespace morvik::commands
