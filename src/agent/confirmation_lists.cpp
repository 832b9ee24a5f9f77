// Confirmation lists of agent access.
#include "agent/confirmation_lists.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "agent/effective_rules.hpp"
#include "agent/tool_groups.hpp"

namespace morvik::agent {
namespace {

// Compares effective rules for the repositories of the library and turns the differences into text
// for confirmations. One comparison sets an old access record against a new one, the other a
// session's rules against the repository's own. Both walk the library's list, so rules stored for
// a repository the library lacks produce no entry. A tool missing from effective rules counts as
// off, hence as not allowed.
bool is_allowed(const EffectiveRules& rules, const std::string& tool) {
    return mode_of(rules, tool) == Mode::Allow;
}

// Newly lets agents use one of the confirm-first tools without asking, in a repository open to them.
bool newly_unasked(const EffectiveRules& before, const EffectiveRules& after) {
    // Where agents cannot list refs after the change the repository counts as closed, and nothing
    // is reported whatever else is allowed there.
    if (!is_allowed(after, "list_refs")) return false;
    bool was_open = is_allowed(before, "list_refs");
    return std::ranges::any_of(confirm_unasked_tools(), [&](const std::string& tool) {
        // Opening a repository makes its standing permissions count as new: with list_refs off
        // before and allow after, a confirm-first tool that was allow in both is still reported.
        // If list_refs was allow before too, that tool is not.
        return is_allowed(after, tool) && (!was_open || !is_allowed(before, tool));
    });
}

}  // namespace

std::string repository_label(const AccessLibrary& library, const AccessLibrary::Repo& repo) {
    const AccessLibrary::Profile* profile = library.profile(repo.profile_id);
    std::string profile_name = profile ? profile->name : "?";
    // A project id the library does not know ends as null too, so the label falls back to the
    // two-part form.
    const AccessLibrary::Project* project = repo.project_id ? library.project(*repo.project_id) : nullptr;
    if (project) return fmt::format("{} › {} › {}", profile_name, project->name, repo.name);
    return fmt::format("{} › {}", profile_name, repo.name);
}

std::vector<std::string> confirm_unasked_tools() {
    std::vector<std::string> tools;
    for (const ToolGroup& group : tool_groups)
        if (group.confirm_unasked)
            for (std::string_view tool : group.tools) tools.emplace_back(tool);
    return tools;
}

std::vector<std::string> agent_access_summary(const AccessLibrary& library, const AgentAccess& before,
                                              const AgentAccess& after) {
    std::vector<std::string> labels;
    for (const AccessLibrary::Repo& repo : library.repos) {
        // Both records are resolved against the same library, so only a change of rules can make a
        // difference here.
        if (newly_unasked(effective_tool_rules(before, library, repo.id),
                          effective_tool_rules(after, library, repo.id)))
            labels.push_back(repository_label(library, repo));
    }
    return labels;
}

std::vector<RepositoryExtras> repositories_allowing_unasked(const AccessLibrary& library,
                                                            const AgentAccess& access,
                                                            const RememberedSession& session) {
    std::vector<RepositoryExtras> out;
    for (const AccessLibrary::Repo& repo : library.repos) {
        auto session_rules = session.repos.find(repo.id);
        if (session_rules == session.repos.end()) continue;
        RepositoryExtras extras{repository_label(library, repo), {}};
        // Only tools present in the effective rules are visited, so a session key that matches no
        // grouped tool or its group adds nothing.
        for (const auto& [tool, mode] : effective_tool_rules(access, library, repo.id)) {
            const Mode* given = session_rule_for(session_rules->second, tool);
            // An equal mode is no extra. Any higher mode is, not just allow.
            if (given && *given > mode) extras.tools.push_back(tool);
        }
        if (!extras.tools.empty()) out.push_back(std::move(extras));
    }
    return out;
}

std::vector<std::string> format_repository_lines(const std::vector<RepositoryExtras>& items) {
    std::vector<std::string> lines;
    for (const RepositoryExtras& item : items)
        lines.push_back(fmt::format("{}: {}", item.label, fmt::join(item.tools, ", ")));
    return lines;
}

// Unlike the summary of a record change, this does not ask whether the repository is open:
// list_refs plays no part.
bool any_group_unasked(const EffectiveRules& session, const EffectiveRules& repository) {
    return std::ranges::any_of(confirm_unasked_tools(), [&](const std::string& tool) {
        return rule_allows_unasked(session, repository, tool);
    });
}

bool rule_allows_unasked(const EffectiveRules& session, const EffectiveRules& repository,
                         const std::string& tool) {
    // Session allow over repository ask is true; session ask over repository off is false, since
    // the agent would still have to ask.
    return is_allowed(session, tool) && !is_allowed(repository, tool);
}

}  // namespace morvik::agent
