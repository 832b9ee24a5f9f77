// agent-access.json: reading it with everything its reader accepts, loading it at start-up, and
// saving it as pretty JSON.
#pragma once

#include <filesystem>
#include <string_view>

#include "agent/agent_access.hpp"
#include "core/result.hpp"

namespace morvik::agent {

// The record from the file's text. Besides the written form it accepts: missing root keys and a
// missing session "repos" or "folder"; unknown keys (skipped); modes as {"ask": null}; a level in
// place of a repository's rules in the root "repos" (its name or {"push": null}, expanded at once);
// the root and sessions as arrays of their values. A known key given twice in the root or a
// session is a fault; in a rules object or an id map the last one wins. Faults are the JSON
// reader's, with line and column.
Result<AgentAccess> read_agent_access(std::string_view text);

// Never fails: a file that cannot be read gives the empty record silently; one that cannot be
// parsed also logs "{path} is unreadable ({cause}): no repository is open to agents".
AgentAccess load_agent_access(const std::filesystem::path& path);

// Writes the record as pretty JSON through write_atomic and answers its error text. A file in
// the way that does not read as agent access is first moved aside to
// "agent-access.json.unreadable-{unix seconds}", so the user's hand-made file is not lost.
Status save_agent_access(const AgentAccess& access, const std::filesystem::path& path);

}  // namespace morvik::agent
