// The tools that run as background jobs on the agent's thread: fetch and the pushes now; Git LFS
// and submodule updates as their jobs arrive.
#include <fmt/format.h>

#include <array>

#include "agent_tools/push_tools.hpp"
#include "agent_tools/tool_guards.hpp"
#include "agent_tools/tool_table.hpp"
#include "agent_tools/tool_values.hpp"

namespace morvik::agent_tools {
namespace {

using Json = nlohmann::json;

Result<Json> fetch(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto fetched = host.fetch_origin(*repo);
    if (!fetched) return fail(fetched.error());
    Json summary = value_of(fetched->summary);
    host.record_agent_activity(
        *repo, Json{{"tool", "fetch"}, {"summary", summary}, {"commands", fetched->commands}});
    return Json{{"summary", std::move(summary)}, {"commands", fetched->commands}};
}

// TODO(#30): lfs_pull and the lock tools, once the Git LFS network jobs are there.
// TODO(#26): update_submodules, once the submodule update job is there.

constexpr std::array<ToolRow, 8> rows{{
    {"fetch", fetch},
    {"push", push},
    {"push_tag", push_tag},
    {"lfs_pull", not_built<"lfs_pull">},
    {"list_locks", not_built<"list_locks">},
    {"lock_file", not_built<"lock_file">},
    {"unlock_file", not_built<"unlock_file">},
    {"update_submodules", not_built<"update_submodules">},
}};

}  // namespace

std::span<const ToolRow> job_tool_rows() {
    return rows;
}

}  // namespace morvik::agent_tools
