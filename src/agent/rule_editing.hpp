// Edits of the access record behind the access commands: levels for repositories and the rules
// of one scope. Each changes the record in place, or answers an error text and changes nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "agent/access_library.hpp"
#include "agent/agent_access.hpp"
#include "agent/level.hpp"
#include "agent/scope.hpp"
#include "core/result.hpp"

namespace morvik::agent {

// Each repository gets the rules of the level, or loses its own rules when there is no level.
// "no repository with id {id}" for the first id that is not in the library.
Status set_repositories_level(AgentAccess& access, const AccessLibrary& library,
                              const std::vector<std::string>& repo_ids, std::optional<Level> level);

// The rules of the scope become the given ones; empty rules remove a profile's, project's or
// repository's entry. Fails with validate_rules' texts, then "which {kind}?" without an id and
// "no {kind} with id {id}" for an id the library lacks ({kind}: profile, project, repository).
Status set_scope_rules(AgentAccess& access, const AccessLibrary& library, Scope scope,
                       const std::optional<std::string>& id, const Rules& rules);

}  // namespace morvik::agent
