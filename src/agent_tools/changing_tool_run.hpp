// How a changing tool runs its operation: claimed, with a backup reference first where history
// moves, the backup dropped again when nothing changed, and the activity recorded.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "agent_tools/agent_host.hpp"
#include "core/result.hpp"
#include "equiv/outcome.hpp"

namespace morvik::agent_tools {

// No backup, the branch HEAD is on (HEAD itself when detached), or the named local branch.
struct BackupRequest {
    enum class Kind { None, Current, Branch } kind = Kind::None;
    std::string branch;
};

using Operation = std::function<Result<equiv::Outcome>(const std::string& folder)>;

// {"message", "commands", "backup"} of the operation run under the claim; recorded after the
// claim is released. Errors: the claim's, keep_agent_backup's, the operation's (its backup gone).
Result<nlohmann::json> run_changing_tool(const AgentHost& host, const AgentRepo& repo,
                                         const std::string& tool, const BackupRequest& backup,
                                         const Operation& operation);

}  // namespace morvik::agent_tools
