// Dropping the rules of profiles, projects and repositories the library no longer has.
#pragma once

#include "agent/access_library.hpp"
#include "agent/agent_access.hpp"

namespace morvik::agent {

// Removes the entries of missing ids from the profile, project and repository rules and from
// every session's repositories, then every session left without repositories. The program-wide
// rules stay. Answers whether anything was removed.
bool prune_agent_access(AgentAccess& access, const LibraryIds& library);

}  // namespace morvik::agent
