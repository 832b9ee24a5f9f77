// The repositories an agent sees: those whose read tools it may use, each with the mode of every
// grouped tool there, built fresh for each use from the library and the agent access rules. The
// caller holds the library lock and then the agent access lock while views are built.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "agent/agent_access.hpp"
#include "agent/mode.hpp"
#include "library/library.hpp"

namespace morvik::library {

struct AgentRepoView {
    std::string id;
    std::string name;
    std::string place;  // "{profile} › {project} › {name}" or "{profile} › {name}"
    std::string path;
    agent::EffectiveRules rules;  // every grouped tool
};

// What decides the views: the agent's session, when it gave one, and whether the user granted
// that session's extra permissions to this connection.
struct AgentViewContext {
    std::optional<std::string> session;
    bool granted = false;
};

// The repository's view, or none when its rules do not allow list_refs (it is hidden then).
// Remembered session rules for it overlay the repository's own: in full when granted, else only
// where they lower a mode.
std::optional<AgentRepoView> agent_repo_view(const Library& library, const agent::AgentAccess& access,
                                             const RepoEntry& repo, const AgentViewContext& context);

// The views of the library's repositories, in library order.
std::vector<AgentRepoView> repository_tool_access(const Library& library, const agent::AgentAccess& access,
                                                  const AgentViewContext& context);

// The tools of the rules with exactly this mode, in ascending name order.
std::vector<std::string> tools_with_mode(const agent::EffectiveRules& rules, agent::Mode mode);

// Rows of list_repositories: id, name, place, path, "allowed" and "asks_first". A profile filter
// keeps views whose place begins with it; a project filter keeps views in a project of that name.
nlohmann::json repository_list_rows(const std::vector<AgentRepoView>& views,
                                    const std::optional<std::string>& profile,
                                    const std::optional<std::string>& project);

// Rows of library_status: id, place and either the repository's "status" or the "error" of
// reading it; one repository that cannot be read never stops the others. Call without locks.
nlohmann::json repository_status_rows(const std::vector<AgentRepoView>& views);

}  // namespace morvik::library
