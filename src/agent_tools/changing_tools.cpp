// The changing tools: stage, unstage, commit and discard, run under the repository's claim.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "agent_tools/changing_tool_run.hpp"
#include "agent_tools/discard_preview.hpp"
#include "agent_tools/tool_arguments.hpp"
#include "agent_tools/tool_guards.hpp"
#include "agent_tools/tool_table.hpp"
#include "git/commit.hpp"
#include "git/discard.hpp"
#include "git/stage.hpp"
#include "git/working_changes.hpp"

namespace morvik::agent_tools {
namespace {

using Json = nlohmann::json;

Result<Json> stage(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto paths = paths_argument(arguments);
    if (!paths) return fail(paths.error());
    return run_changing_tool(host, *repo, "stage", {},
                             [&](const std::string& folder) { return git::stage(folder, *paths); });
}

Result<Json> unstage(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto paths = paths_argument(arguments);
    if (!paths) return fail(paths.error());
    return run_changing_tool(host, *repo, "unstage", {},
                             [&](const std::string& folder) { return git::unstage(folder, *paths); });
}

Result<Json> commit(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto summary = required_text_argument(arguments, "summary");
    if (!summary) return fail(summary.error());
    const std::string description = optional_text_argument(arguments, "description").value_or("");
    auto identity = require_identity(host, *repo);
    if (!identity) return fail(identity.error());
    if (auto checked = fetch_before_change(host, *repo, "committed"); !checked) return fail(checked.error());
    const BackupRequest backup{BackupRequest::Kind::Current, {}};
    return run_changing_tool(
        host, *repo, "commit", backup, [&](const std::string& folder) -> Result<equiv::Outcome> {
            auto id = git::commit(folder, *summary, description, identity->name, identity->email);
            if (!id) return fail(id.error());
            return equiv::Outcome{
                fmt::format("Committed {} \"{}\".", id->substr(0, 7), *summary),
                {git::commit_commands(*summary, description, identity->name, identity->email)}};
        });
}

Result<Json> discard_changes(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    std::optional<std::vector<std::string>> requested;
    if (arguments.is_object() && arguments.contains("paths") && arguments["paths"].is_array())
        requested = collect_json_strings(arguments["paths"]);
    auto changes = git::working_changes(repo->path);
    if (!changes) return fail(changes.error());
    const auto candidates = discard_candidates(*changes, requested);
    if (candidates.empty()) return fail("nothing to discard there: those files have no uncommitted changes");
    const std::string message = fmt::format(
        "{} asks to discard changes in {}:\n\n{}\n\nThey go back to the last commit; what goes is kept 30 "
        "days in "
        "Kept.",
        current_agent_name(), repo->place, discard_preview_text(candidates));
    if (auto asked = ask_user_approval(host, *repo, "discard_changes", "Discard requested by an agent",
                                       message, "Discard", "discarded");
        !asked)
        return fail(asked.error());
    std::optional<std::vector<std::string>> paths;
    if (requested) {
        paths.emplace();
        for (const auto& candidate : candidates) paths->push_back(candidate.path);
    }
    return run_changing_tool(host, *repo, "discard_changes", {},
                             [&](const std::string& folder) { return git::discard_paths(folder, paths); });
}

// A tool whose operation this version does not have yet: it answers so and changes nothing.
template <const char* Tool>
Result<Json> not_available(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    return fail(fmt::format("{} is not available yet in this version of Morvik", Tool));
}

// TODO(#18): create_branch, switch_branch and create_tag, once branches, checkout and tags are there.
constexpr char create_branch_name[] = "create_branch";
constexpr char switch_branch_name[] = "switch_branch";
constexpr char create_tag_name[] = "create_tag";
// TODO(#19): merge, cherry_pick, revert, stash, stash_apply and stash_drop, once merge and stash are there.
constexpr char merge_name[] = "merge";
constexpr char cherry_pick_name[] = "cherry_pick";
constexpr char revert_name[] = "revert";
constexpr char stash_name[] = "stash";
constexpr char stash_apply_name[] = "stash_apply";
constexpr char stash_drop_name[] = "stash_drop";
// TODO(#26): add_worktree and remove_worktree, once adding and removing worktrees is there.
constexpr char add_worktree_name[] = "add_worktree";
constexpr char remove_worktree_name[] = "remove_worktree";

constexpr std::array<ToolRow, 15> rows{{
    {"stage", stage},
    {"unstage", unstage},
    {"commit", commit},
    {"discard_changes", discard_changes},
    {"create_branch", not_available<create_branch_name>},
    {"switch_branch", not_available<switch_branch_name>},
    {"create_tag", not_available<create_tag_name>},
    {"merge", not_available<merge_name>},
    {"cherry_pick", not_available<cherry_pick_name>},
    {"revert", not_available<revert_name>},
    {"stash", not_available<stash_name>},
    {"stash_apply", not_available<stash_apply_name>},
    {"stash_drop", not_available<stash_drop_name>},
    {"add_worktree", not_available<add_worktree_name>},
    {"remove_worktree", not_available<remove_worktree_name>},
}};

}  // namespace

std::span<const ToolRow> changing_tool_rows() {
    return rows;
}

}  // namespace morvik::agent_tools
