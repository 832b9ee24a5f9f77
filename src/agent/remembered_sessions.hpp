// Remembered agent sessions: their refresh from connected agents, their per-repository rules,
// and forgetting them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "agent/access_library.hpp"
#include "agent/agent_access.hpp"
#include "core/result.hpp"

namespace morvik::agent {

// For a remembered session (exact key): last_seen becomes the time, a non-empty label and a given
// folder (even empty) replace the stored ones; answers whether the session is remembered. An
// unknown session is never created here.
bool touch_remembered_session(AgentAccess& access, const std::string& session, const std::string& label,
                              const std::optional<std::string>& folder, std::int64_t now);

// Non-empty rules are stored for the repository, creating the session when needed; empty rules
// remove them, and the session with its last repository. Fails with validate_rules' texts, then
// "which session?" for a blank key and "no repository with id {id}".
Status set_session_rules_for(AgentAccess& access, const AccessLibrary& library, const std::string& session,
                             const std::string& repo_id, const Rules& rules, const std::string& label,
                             const std::optional<std::string>& folder, std::int64_t now);

// Forgets one repository of the session (and the session when none is left), or the whole
// session without a repository id. An unknown session changes nothing.
void forget_remembered_session(AgentAccess& access, const std::string& session,
                               const std::optional<std::string>& repo_id);

// Removes every session last seen before the cut-off (Unix seconds) and answers how many.
std::size_t drop_unseen_sessions(AgentAccess& access, std::int64_t cutoff);

}  // namespace morvik::agent
