// The tools that run as background jobs on the agent's thread: fetch now; push, Git LFS and
// submodule updates as their jobs arrive.
#include <fmt/format.h>

#include <array>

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

template <const char* Tool>
Result<Json> not_available(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    return fail(fmt::format("{} is not available yet in this version of Morvik", Tool));
}

// TODO(#21): push and push_tag, with their checks and dialog, once the push jobs are there.
constexpr char push_name[] = "push";
constexpr char push_tag_name[] = "push_tag";
// TODO(#30): lfs_pull and the lock tools, once the Git LFS network jobs are there.
constexpr char lfs_pull_name[] = "lfs_pull";
constexpr char list_locks_name[] = "list_locks";
constexpr char lock_file_name[] = "lock_file";
constexpr char unlock_file_name[] = "unlock_file";
// TODO(#26): update_submodules, once the submodule update job is there.
constexpr char update_submodules_name[] = "update_submodules";

constexpr std::array<ToolRow, 8> rows{{
    {"fetch", fetch},
    {"push", not_available<push_name>},
    {"push_tag", not_available<push_tag_name>},
    {"lfs_pull", not_available<lfs_pull_name>},
    {"list_locks", not_available<list_locks_name>},
    {"lock_file", not_available<lock_file_name>},
    {"unlock_file", not_available<unlock_file_name>},
    {"update_submodules", not_available<update_submodules_name>},
}};

}  // namespace

std::span<const ToolRow> job_tool_rows() {
    return rows;
}

}  // namespace morvik::agent_tools
