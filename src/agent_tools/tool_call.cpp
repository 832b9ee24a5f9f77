// The tool-call frame: rule, question, dispatch, redaction and the record of a failure.
#include "agent_tools/tool_call.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "agent/tool_groups.hpp"
#include "agent_tools/tool_arguments.hpp"
#include "agent_tools/tool_guards.hpp"
#include "agent_tools/tool_table.hpp"
#include "equiv/redaction.hpp"

namespace morvik::agent_tools {
namespace {

using Json = nlohmann::json;

// Every group tool outside "read": their failures go into the activity log.
bool is_logged(std::string_view tool) {
    // A tool in no group gives null here and counts as not logged.
    const auto* group = agent::tool_group_of(tool);
    return group && group->name != "read";
}

// The row's own wording wins. Without one the name serves, underscores turned to spaces, so a row
// named stash_drop would be asked about as "An agent asks to stash drop in ...".
std::string action_words(const ToolRow& tool, const Json& arguments) {
    if (tool.action) return tool.action(arguments);
    std::string words{tool.name};
    std::ranges::replace(words, '_', ' ');
    return words;
}

// The JSON value returned on success is null and means only "go ahead"; the caller looks at
// nothing but success or failure. The repository is found first, because the rules belong to it.
Result<Json> rule_and_question(const AgentHost& host, const ToolRow& tool, const Json& arguments) {
    const std::string name{tool.name};
    auto repo = tool_repository_access(host, arguments);
    if (!repo) return fail(repo.error());
    auto rule = repo->rules.find(name);
    // A tool without an entry in the rules counts as Off, so a group tool stays refused until a
    // rule names it.
    const agent::Mode mode = rule == repo->rules.end() ? agent::Mode::Off : rule->second;
    if (mode == agent::Mode::Off)
        return fail(fmt::format(
            "{} doesn't let agents use {}: the user can allow it in Morvik (Settings \u203a Agent access)",
            repo->place, name));
    // A row with asks_itself gets no generic question here, but an Off rule above has already
    // stopped it.
    if (mode == agent::Mode::Ask && !tool.asks_itself) {
        const std::string message = fmt::format("{} asks to {} in {}.", current_agent_name(),
                                                action_words(tool, arguments), repo->place);
        if (auto asked = ask_user_approval(host, *repo, name, "Change requested by an agent", message,
                                           "Allow", "changed");
            !asked)
            return fail(asked.error());
    }
    return Json{};
}

void record_failure(const AgentHost& host, const std::string& name, const Json& arguments,
                    const std::string& error) {
    // ask_user_approval records a refusal by the user itself, so a second entry is avoided here.
    // The test relies on the opening words of declined_text, and the two must stay the same.
    if (!is_logged(name) || error.starts_with("The user declined.")) return;
    if (!arguments.is_object()) return;
    // Reads the raw arguments again, since the call may have failed before any check of them.
    // Without a text under repo_id there is no repository to record the failure under.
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
    const ToolRow* row = find_tool(tool);
    // An unknown name comes back as it is, underscores included.
    return row ? action_words(*row, arguments) : tool;
}

Result<Json> run_tool_row(const AgentHost& host, const ToolRow& tool, const Json& arguments) {
    // Only rows under the Group rule are checked here; the others go straight to their work.
    if (tool.rule == ToolRule::Group) {
        // Checked before the repository is looked up, so a Group row missing from the groups fails
        // the same way whatever its arguments are.
        if (!agent::tool_group_of(tool.name))
            return fail(fmt::format("{} is in no group of agent access, so no rule lets it run", tool.name));
        if (auto checked = rule_and_question(host, tool, arguments); !checked) return checked;
    }
    return tool.work(host, arguments);
}

Result<Json> call_tool(const AgentHost& host, const std::string& name, const Json& arguments) {
    // Before the rule's question: a dialog would show the text only up to the NUL.
    if (auto refused = refuse_nul_texts(arguments); !refused) return fail(refused.error());
    const ToolRow* row = find_tool(name);
    if (!row) return fail(fmt::format("no tool named {}", name));
    return run_tool_row(host, *row, arguments);
}

Result<Json> call_tool_task(const AgentHost& host, const std::string& name, const Json& arguments) {
    auto result = call_tool(host, name, arguments);
    if (result) {
        equiv::redact_json_strings(*result);
        return result;
    }
    // Redaction comes before the record, so the activity log and the agent both get the redacted
    // text.
    std::string error = equiv::redact_key_path(result.error());
    record_failure(host, name, arguments, error);
    return fail(std::move(error));
}

}  // namespace morvik::agent_tools
