// The tool-call frame: rule, question, dispatch, redaction and the record of a failure.
#include "agent_tools/tool_call.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "agent/tool_groups.hpp"
#include "agent_tools/tool_arguments.hpp"
#include "agent_tools/tool_guards.hpp"
#include "agent_tools/tool_table.hpp"
#include "equiv/redaction.hpp"

namespace morvik::agent_tools {
namespace {

using Json = nlohmann::json;

// With the rule "ask" these skip the generic question and show a dialog of their own later.
constexpr std::array<std::string_view, 6> self_asking_tools{
    "push", "push_tag", "stash_drop", "discard_changes", "add_worktree", "remove_worktree"};

bool is_self_asking(std::string_view tool) {
    return std::ranges::find(self_asking_tools, tool) != self_asking_tools.end();
}

// Every group tool outside "read": their failures go into the activity log.
bool is_logged(std::string_view tool) {
    const auto* group = agent::tool_group_of(tool);
    return group && group->name != "read";
}

std::string shown_text(const Json& arguments, const std::string& key, const std::string& fallback = "") {
    return optional_text_argument(arguments, key).value_or(fallback);
}

std::string joined_paths(const Json& arguments) {
    return fmt::format("{}", fmt::join(string_list(arguments, "paths"), ", "));
}

std::string stash_apply_action(const Json& arguments) {
    const auto index = non_negative_argument(arguments, "index").value_or(0);
    const bool pop = boolean_argument(arguments, "pop").value_or(false);
    return fmt::format("{} stash@{{{}}}", pop ? "pop" : "apply", index);
}

std::string reading_action(std::string tool) {
    std::ranges::replace(tool, '_', ' ');
    return tool;
}

Result<Json> rule_and_question(const AgentHost& host, const std::string& name, const Json& arguments) {
    auto repo = tool_repository_access(host, arguments);
    if (!repo) return fail(repo.error());
    auto rule = repo->rules.find(name);
    const agent::Mode mode = rule == repo->rules.end() ? agent::Mode::Off : rule->second;
    if (mode == agent::Mode::Off)
        return fail(fmt::format(
            "{} doesn't let agents use {}: the user can allow it in Morvik (Settings \u203a Agent access)",
            repo->place, name));
    if (mode == agent::Mode::Ask && !is_self_asking(name)) {
        const std::string message = fmt::format("{} asks to {} in {}.", current_agent_name(),
                                                requested_action(name, arguments), repo->place);
        if (auto asked = ask_user_approval(host, *repo, name, "Change requested by an agent", message,
                                           "Allow", "changed");
            !asked)
            return fail(asked.error());
    }
    return Json{};
}

void record_failure(const AgentHost& host, const std::string& name, const Json& arguments,
                    const std::string& error) {
    if (!is_logged(name) || error.starts_with("The user declined.")) return;
    if (!arguments.is_object()) return;
    auto id = arguments.find("repo_id");
    if (id == arguments.end() || !id->is_string()) return;
    for (const auto& repo : host.open_repositories()) {
        if (repo.id != id->get_ref<const std::string&>()) continue;
        host.record_agent_activity(repo, Json{{"tool", name}, {"error", error}, {"commands", Json::array()}});
        return;
    }
}

}  // namespace

std::string requested_action(const std::string& tool, const Json& arguments) {
    if (tool == "stage") return fmt::format("stage {}", joined_paths(arguments));
    if (tool == "unstage") return fmt::format("unstage {}", joined_paths(arguments));
    if (tool == "commit")
        return fmt::format("commit what is staged as \u201c{}\u201d", shown_text(arguments, "summary"));
    if (tool == "merge")
        return fmt::format("merge {} into {}", shown_text(arguments, "source"),
                           shown_text(arguments, "into", "the checked-out branch"));
    if (tool == "revert") return fmt::format("revert {}", shown_text(arguments, "commit"));
    if (tool == "cherry_pick") return fmt::format("cherry-pick {}", shown_text(arguments, "commit"));
    if (tool == "switch_branch") return fmt::format("switch to {}", shown_text(arguments, "branch"));
    if (tool == "create_branch")
        return fmt::format("create the branch {} at {}", shown_text(arguments, "name"),
                           shown_text(arguments, "at", "HEAD"));
    if (tool == "create_tag")
        return fmt::format("create the tag {} at {}", shown_text(arguments, "name"),
                           shown_text(arguments, "at", "HEAD"));
    if (tool == "stash") return "stash the uncommitted changes";
    if (tool == "stash_apply") return stash_apply_action(arguments);
    if (tool == "fetch") return "fetch from origin";
    if (tool == "lfs_pull") return "download the Git LFS files";
    if (tool == "list_locks") return "list the Git LFS locks on origin";
    if (tool == "lock_file")
        return fmt::format("lock {} on origin's Git LFS server", shown_text(arguments, "path"));
    if (tool == "unlock_file")
        return fmt::format("unlock {} on origin's Git LFS server", shown_text(arguments, "path"));
    if (tool == "update_submodules") {
        const auto paths = joined_paths(arguments);
        return paths.empty() ? "update the submodules" : fmt::format("update the submodules {}", paths);
    }
    return reading_action(tool);
}

Result<Json> call_tool(const AgentHost& host, const std::string& name, const Json& arguments) {
    // Before the rule's question: a dialog would show the text only up to the NUL.
    if (auto refused = refuse_nul_texts(arguments); !refused) return fail(refused.error());
    if (agent::tool_group_of(name)) {
        if (auto checked = rule_and_question(host, name, arguments); !checked) return checked;
    }
    if (name == "introduce") return fail("introduce is answered by the connection to Morvik");
    const ToolRow* row = find_tool(name);
    if (!row) return fail(fmt::format("no tool named {}", name));
    return row->work(host, arguments);
}

Result<Json> call_tool_task(const AgentHost& host, const std::string& name, const Json& arguments) {
    auto result = call_tool(host, name, arguments);
    if (result) {
        equiv::redact_json_strings(*result);
        return result;
    }
    std::string error = equiv::redact_key_path(result.error());
    record_failure(host, name, arguments, error);
    return fail(std::move(error));
}

}  // namespace morvik::agent_tools
