// The tools that run as background jobs on the agent's thread: fetch, the pushes, Git LFS and
// submodule updates.
#include "agent_tools/job_tools.hpp"

#include <fmt/format.h>

#include <array>

#include "agent_tools/push_tools.hpp"
#include "agent_tools/tool_arguments.hpp"
#include "agent_tools/tool_guards.hpp"
#include "agent_tools/tool_values.hpp"
#include "lfs/lfs_status.hpp"
#include "lfs/lock_cache.hpp"

namespace morvik::agent_tools {
namespace {

using Json = nlohmann::json;

// The job refreshes the lock cache, so "locks" is the server's answer as of this call.
Result<Json> run_lock_action(const AgentHost& host, const AgentRepo& repo, const std::string& tool,
                             const lfs::LockAction& action) {
    auto done = host.start_lfs_job(repo, action);
    if (!done) return fail(done.error());
    Json result = job_tool_result(host, repo, tool, *done);
    Json locks = Json::array();
    for (const auto& lock : lfs::cached_locks(repo.path).locks)
        locks.push_back(Json(json::to_nlohmann(lfs::serialize_lock(lock))));
    result["locks"] = std::move(locks);
    return result;
}

}  // namespace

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

Result<Json> lfs_pull(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto pulled = host.lfs_pull_job(*repo);
    if (!pulled) return fail(pulled.error());
    return job_tool_result(host, *repo, "lfs_pull", *pulled);
}

Result<Json> list_locks(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    return run_lock_action(host, *repo, "list_locks", lfs::ListLocks{});
}

Result<Json> lock_file(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto path = required_text_argument(arguments, "path");
    if (!path) return fail(path.error());
    return run_lock_action(host, *repo, "lock_file", lfs::TakeLock{*path});
}

// Never forced: the server refuses someone else's lock.
Result<Json> unlock_file(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto path = required_text_argument(arguments, "path");
    if (!path) return fail(path.error());
    return run_lock_action(host, *repo, "unlock_file", lfs::ReleaseLock{*path, false});
}

// Only the string elements of "paths"; none means every submodule that moved or is not set up.
Result<Json> update_submodules(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto updated = host.start_submodules_job(*repo, string_list(arguments, "paths"));
    if (!updated) return fail(updated.error());
    return job_tool_result(host, *repo, "update_submodules", *updated);
}

}  // namespace morvik::agent_tools
