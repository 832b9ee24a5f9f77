// Tool-call guard steps.
#include "agent_tools/tool_guards.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "agent_tools/tool_arguments.hpp"
#include "core/json_nlohmann.hpp"
#include "git/snapshot/snapshot.hpp"
#include "git/work_tree/list_worktrees.hpp"
#include "mcp/current_agent.hpp"

namespace morvik::agent_tools {
namespace {

// Supplies the steps that stand between a tool call and a change: which repository and folder are
// meant, whether the user agrees, whether origin has moved and whose identity is used.
// tool_repository_access resolves repo_id, and tool_worktree_folder builds on it to point the
// result at a linked worktree. The approval, fetch and identity steps then take that AgentRepo. A
// step that stops the call returns a failure with a text the agent can act on, so callers have to
// return it and not go on.
std::vector<std::string> origin_change_lines(const network::FetchSummary& summary) {
    std::vector<std::string> lines;
    for (const auto& ref : summary.updated_refs) lines.push_back(fmt::format("{} moved", ref));
    for (const auto& ref : summary.new_refs) lines.push_back(fmt::format("{} is new", ref));
    for (const auto& ref : summary.deleted_refs) lines.push_back(fmt::format("{} is gone", ref));
    // The commit count is used only when no ref produced a line, so that commits alone still count
    // as a change: 1 gives "1 new commit", 3 gives "3 new commits".
    if (lines.empty() && summary.new_commits > 0)
        lines.push_back(
            fmt::format("{} {}{}", summary.new_commits, "new commit", summary.new_commits == 1 ? "" : "s"));
    return lines;
}

bool has_origin(const git::RepoSnapshot& snapshot) {
    return std::ranges::any_of(snapshot.remotes, [](const auto& remote) { return remote.name == "origin"; });
}

}  // namespace

Result<AgentRepo> tool_repository_access(const AgentHost& host, const nlohmann::json& arguments) {
    auto id = required_text_argument(arguments, "repo_id");
    if (!id) return fail(id.error());
    for (auto& repo : host.open_repositories())
        if (repo.id == *id) return std::move(repo);
    return fail(fmt::format("no repository with id {}", *id));
}

const git::WorktreeInfo* find_linked_worktree(const std::vector<git::WorktreeInfo>& listed,
                                              const std::string& name) {
    // The main folder is passed over even if its name is equal. The returned pointer leads into
    // the given vector and is valid only as long as that is.
    auto found = std::ranges::find_if(listed, [&](const auto& w) { return !w.is_main && w.name == name; });
    return found == listed.end() ? nullptr : &*found;
}

Result<AgentRepo> tool_worktree_folder(const AgentHost& host, const nlohmann::json& arguments) {
    auto repo = tool_repository_access(host, arguments);
    if (!repo) return repo;
    auto name = optional_text_argument(arguments, "worktree");
    if (!name) return repo;
    auto listed = git::list_worktrees(repo->path, git::ChangedFiles::Skip);
    if (!listed) return fail(listed.error());
    const auto* found = find_linked_worktree(*listed, *name);
    if (!found)
        return fail(fmt::format("{} has no worktree {}: list_worktrees lists them", repo->place, *name));
    if (found->missing)
        return fail(fmt::format("worktree {}'s folder is gone; the user can clean it up in Morvik", *name));
    // Only the path and the wording of the place change. The id and the rules stay those of the
    // repository, so the same access rules apply in a linked worktree.
    repo->path = found->path;
    repo->place = fmt::format("{} \u203a worktree {}", repo->place, *name);
    return repo;
}

std::string declined_text(const std::string& verb) {
    // With "changed" this reads "The user declined. Nothing was changed." The first sentence has
    // to stay in front, because record_failure recognises a refusal by it.
    return fmt::format("{} Nothing was {}.", "The user declined.", verb);
}

Status ask_user_approval(const AgentHost& host, const AgentRepo& repo, const std::string& tool,
                         const std::string& title, const std::string& message, const std::string& button,
                         const std::string& verb) {
    auto rule = repo.rules.find(tool);
    // Only Allow skips the question; a missing rule leads to it as well. Refusing a tool that is
    // Off is the work of rule_and_question.
    if (rule != repo.rules.end() && rule->second == agent::Mode::Allow) return {};
    if (host.ask_user(repo, title, message, button)) return {};
    // Recorded here because record_failure passes over declined calls.
    host.record_agent_activity(repo, nlohmann::json{{"tool", "request"},
                                                    {"message", fmt::format("Declined: {}", title)},
                                                    {"commands", nlohmann::json::array()}});
    return fail(declined_text(verb));
}

Status fetch_before_change(const AgentHost& host, const AgentRepo& repo, const std::string& verb) {
    auto snapshot = git::snapshot_repository(repo.path, nullptr);
    if (!snapshot) return fail(snapshot.error());
    // Without an origin there is nothing to compare with, so the change may go ahead without a
    // fetch.
    if (!has_origin(*snapshot)) return {};
    auto fetched = host.fetch_origin(repo);
    // A failed fetch stops the change too, since whether origin has moved is then unknown.
    if (!fetched)
        return fail(fmt::format("couldn't check origin for new changes ({}). Nothing was {}.",
                                fetched.error(), verb));
    const auto lines = origin_change_lines(fetched->summary);
    // Any line stops the change, even one about a ref other than the branch at hand.
    if (lines.empty()) return {};
    host.record_agent_activity(repo,
                               nlohmann::json{{"tool", "fetch"},
                                              {"summary", json::to_nlohmann(json::encode(fetched->summary))},
                                              {"commands", fetched->commands}});
    return fail(
        fmt::format("origin changed since {} last looked: {}. Nothing was {}. Stop here and tell the user: "
                    "they review it in "
                    "Morvik before you go on.",
                    repo.place, fmt::join(lines, ", "), verb));
}

Result<Identity> require_identity(const AgentHost& host, const AgentRepo& repo) {
    auto identity = host.profile_identity(repo);
    // There is no fallback identity: without one on the profile the call fails.
    if (!identity)
        return fail(
            fmt::format("no commit identity: the user hasn't set a name and email on {}'s profile in Morvik",
                        repo.place));
    return *identity;
}

std::string current_agent_name() {
    auto agent = mcp::current_agent();
    // The fallback starts with a capital because the name opens the sentence in the approval
    // question.
    return agent ? agent->label : "An agent";
}

}  // namespace morvik::agent_tools
