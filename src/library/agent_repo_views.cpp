// Views of the library for agents and the rows the listing tools answer.
#include "library/agent_repo_views.hpp"

#include "agent/confirmation_lists.hpp"
#include "agent/effective_rules.hpp"
#include "core/json_nlohmann.hpp"
#include "git/snapshot/repo_status.hpp"
#include "library/library_access_view.hpp"

namespace morvik::library {
namespace {

using Json = nlohmann::json;

constexpr std::string_view place_separator = " \u203a ";

std::vector<std::string> place_pieces(const std::string& place) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (auto at = place.find(place_separator); at != std::string::npos;
         at = place.find(place_separator, start)) {
        pieces.push_back(place.substr(start, at - start));
        start = at + place_separator.size();
    }
    pieces.push_back(place.substr(start));
    return pieces;
}

bool passes_filters(const AgentRepoView& view, const std::optional<std::string>& profile,
                    const std::optional<std::string>& project) {
    auto pieces = place_pieces(view.place);
    if (profile && pieces.front() != *profile) return false;
    if (project && (pieces.size() != 3 || pieces[1] != *project)) return false;
    return true;
}

std::optional<AgentRepoView> view_of(const agent::AccessLibrary& facts, const agent::AgentAccess& access,
                                     const RepoEntry& repo, const AgentViewContext& context) {
    auto rules = agent::effective_tool_rules(access, facts, repo.id);
    if (context.session) {
        auto session = access.sessions.find(*context.session);
        if (session != access.sessions.end()) {
            auto session_rules = session->second.repos.find(repo.id);
            if (session_rules != session->second.repos.end()) {
                auto overlay =
                    context.granted ? agent::SessionOverlay::Raise : agent::SessionOverlay::LowerOnly;
                rules = agent::overlay_session_rules(std::move(rules), session_rules->second, overlay);
            }
        }
    }
    if (agent::mode_of(rules, "list_refs") != agent::Mode::Allow) return std::nullopt;
    const agent::AccessLibrary::Repo* facts_repo = facts.repo(repo.id);
    std::string place = facts_repo ? agent::repository_label(facts, *facts_repo) : repo.name;
    return AgentRepoView{repo.id, repo.name, std::move(place), repo.path, std::move(rules)};
}

}  // namespace

std::optional<AgentRepoView> agent_repo_view(const Library& library, const agent::AgentAccess& access,
                                             const RepoEntry& repo, const AgentViewContext& context) {
    return view_of(access_library_of(library), access, repo, context);
}

std::vector<AgentRepoView> repository_tool_access(const Library& library, const agent::AgentAccess& access,
                                                  const AgentViewContext& context) {
    const auto facts = access_library_of(library);
    std::vector<AgentRepoView> views;
    for (const RepoEntry& repo : library.repos)
        if (auto view = view_of(facts, access, repo, context)) views.push_back(std::move(*view));
    return views;
}

std::vector<std::string> tools_with_mode(const agent::EffectiveRules& rules, agent::Mode mode) {
    std::vector<std::string> tools;
    for (const auto& [tool, tool_mode] : rules)
        if (tool_mode == mode) tools.push_back(tool);
    return tools;
}

Json repository_list_rows(const std::vector<AgentRepoView>& views, const std::optional<std::string>& profile,
                          const std::optional<std::string>& project) {
    Json rows = Json::array();
    for (const auto& view : views) {
        if (!passes_filters(view, profile, project)) continue;
        rows.push_back(Json{{"id", view.id},
                            {"name", view.name},
                            {"place", view.place},
                            {"path", view.path},
                            {"allowed", tools_with_mode(view.rules, agent::Mode::Allow)},
                            {"asks_first", tools_with_mode(view.rules, agent::Mode::Ask)}});
    }
    return rows;
}

Json repository_status_rows(const std::vector<AgentRepoView>& views) {
    Json rows = Json::array();
    for (const auto& view : views) {
        Json row{{"id", view.id}, {"place", view.place}};
        auto status = git::repo_status(view.path);
        if (status)
            row["status"] = Json(json::to_nlohmann(json::encode(*status)));
        else
            row["error"] = status.error();
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace morvik::library
