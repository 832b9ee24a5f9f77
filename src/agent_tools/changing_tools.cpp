// The changing tools: staging, commits, branches, tags and discarding, run under the
// repository's claim.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "agent_tools/changing_tool_run.hpp"
#include "agent_tools/discard_preview.hpp"
#include "agent_tools/tool_arguments.hpp"
#include "agent_tools/tool_guards.hpp"
#include "agent_tools/tool_table.hpp"
#include "core/unicode_text.hpp"
#include "equiv/git_command_line.hpp"
#include "git/branches.hpp"
#include "git/checkout.hpp"
#include "git/commit.hpp"
#include "git/discard.hpp"
#include "git/stage.hpp"
#include "git/tags.hpp"
#include "git/working_changes.hpp"

namespace morvik::agent_tools {
namespace {

using Json = nlohmann::json;

using PathsOperation = Result<equiv::Outcome> (*)(const std::string& folder,
                                                  const std::vector<std::string>& paths);

Result<Json> paths_tool(const AgentHost& host, const Json& arguments, const std::string& tool,
                        PathsOperation operation) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto paths = paths_argument(arguments);
    if (!paths) return fail(paths.error());
    return run_changing_tool(host, *repo, tool, {},
                             [&](const std::string& folder) { return operation(folder, *paths); });
}

Result<Json> stage(const AgentHost& host, const Json& arguments) {
    return paths_tool(host, arguments, "stage", git::stage);
}

Result<Json> unstage(const AgentHost& host, const Json& arguments) {
    return paths_tool(host, arguments, "unstage", git::unstage);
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

Result<Json> create_branch(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto name = required_text_argument(arguments, "name");
    if (!name) return fail(name.error());
    const std::string at = optional_text_argument(arguments, "at").value_or("HEAD");
    return run_changing_tool(host, *repo, "create_branch", {},
                             [&](const std::string& folder) -> Result<equiv::Outcome> {
                                 auto made = git::make_branch(folder, *name, at);
                                 if (!made) return fail(made.error());
                                 return equiv::Outcome{fmt::format("Created branch {}.", *made),
                                                       {equiv::git_command_line({"branch", *made, at})}};
                             });
}

std::string switch_message(const git::CheckoutOutcome& outcome, const std::string& requested) {
    const std::string branch = outcome.branch.value_or("");
    if (outcome.unchanged) return fmt::format("Already on {}.", branch);
    if (outcome.created) return fmt::format("Switched to a new branch {}, tracking {}.", branch, requested);
    return fmt::format("Switched to {}.", branch);
}

// The local branch of that name first; when there is none, the remote branch (origin/x), which
// makes a local branch tracking it.
Result<equiv::Outcome> switch_to(const std::string& folder, const std::string& branch) {
    auto switched = git::checkout_target(folder, git::BranchTarget{branch});
    if (!switched && switched.error().starts_with("no such branch"))
        switched = git::checkout_target(folder, git::RemoteTarget{branch});
    if (!switched) return fail(switched.error());
    return equiv::Outcome{switch_message(*switched, branch), switched->commands};
}

Result<Json> switch_branch(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto branch = required_text_argument(arguments, "branch");
    if (!branch) return fail(branch.error());
    return run_changing_tool(host, *repo, "switch_branch", {},
                             [&](const std::string& folder) { return switch_to(folder, *branch); });
}

Result<Json> create_tag(const AgentHost& host, const Json& arguments) {
    auto repo = tool_worktree_folder(host, arguments);
    if (!repo) return fail(repo.error());
    auto name = required_text_argument(arguments, "name");
    if (!name) return fail(name.error());
    const std::string at = optional_text_argument(arguments, "at").value_or("HEAD");
    std::string message;
    if (arguments.is_object() && arguments.contains("message") && arguments["message"].is_string())
        message = arguments["message"].get<std::string>();
    const bool annotated = !trim(message).empty();
    Identity tagger;
    if (annotated) {
        auto identity = require_identity(host, *repo);
        if (!identity) return fail(identity.error());
        tagger = *identity;
    }
    return run_changing_tool(
        host, *repo, "create_tag", {}, [&](const std::string& folder) -> Result<equiv::Outcome> {
            auto made = git::make_tag(folder, *name, at, message, tagger.name, tagger.email);
            if (!made) return fail(made.error());
            return equiv::Outcome{
                fmt::format("Created {} {} at {}.", annotated ? "annotated tag" : "tag", *made, at),
                {git::tag_commands(*made, at, message, tagger.name, tagger.email)}};
        });
}

// TODO(#19): merge, cherry_pick, revert, stash, stash_apply and stash_drop, once merge and stash are there.
// TODO(#26): add_worktree and remove_worktree, once adding and removing worktrees is there.

constexpr std::array<ToolRow, 15> rows{{
    {"stage", stage},
    {"unstage", unstage},
    {"commit", commit},
    {"discard_changes", discard_changes},
    {"create_branch", create_branch},
    {"switch_branch", switch_branch},
    {"create_tag", create_tag},
    {"merge", not_built<"merge">},
    {"cherry_pick", not_built<"cherry_pick">},
    {"revert", not_built<"revert">},
    {"stash", not_built<"stash">},
    {"stash_apply", not_built<"stash_apply">},
    {"stash_drop", not_built<"stash_drop">},
    {"add_worktree", not_built<"add_worktree">},
    {"remove_worktree", not_built<"remove_worktree">},
}};

}  // namespace

std::span<const ToolRow> changing_tool_rows() {
    return rows;
}

}  // namespace morvik::agent_tools
