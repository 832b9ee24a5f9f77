// Which activity entries a page read or a clear concerns: all, the agents', or one repository's.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "core/result.hpp"
#include "library/activity_entry.hpp"

namespace morvik::library {

struct AllEntries {};
struct AgentEntries {};
struct RepoEntries {
    std::string repo_id;
};

using LogScope = std::variant<AllEntries, AgentEntries, RepoEntries>;

// "all", "agents" (both ignore the id) or "repo" with a non-empty id, exactly. Errors: "the
// repository scope needs a repository id", "unknown log scope: {scope}".
Result<LogScope> parse_log_scope(const std::string& scope, const std::optional<std::string>& repo_id);

bool is_in_scope(const Entry& entry, const LogScope& scope);

}  // namespace morvik::library
