// What the confirmations of agent access show: repositories where a change newly lets agents
// push, push tags, discard changes or drop stashes without asking, and the extra permissions a
// remembered session carries.
#pragma once

#include <string>
#include <vector>

#include "agent/access_library.hpp"
#include "agent/agent_access.hpp"

namespace morvik::agent {

// "{profile} › {project} › {repository}", or "{profile} › {repository}" when the repository has
// no project in the library; "?" for a profile the library lacks.
std::string repository_label(const AccessLibrary& library, const AccessLibrary::Repo& repo);

// The tools whose use without asking needs confirmation, in table order.
std::vector<std::string> confirm_unasked_tools();

// Labels of the repositories, in library order, that the new record opens to agents with such a
// tool allowed where the old record did not open the repository or did not allow that tool.
std::vector<std::string> agent_access_summary(const AccessLibrary& library, const AgentAccess& before,
                                              const AgentAccess& after);

struct RepositoryExtras {
    std::string label;
    std::vector<std::string> tools;  // ascending names

    friend bool operator==(const RepositoryExtras&, const RepositoryExtras&) = default;
};

// For each repository (library order) the session has rules for, the tools to which its rule
// (the tool's, else its group's) gives more than the repository's own rules; repositories
// without such tools are left out.
std::vector<RepositoryExtras> repositories_allowing_unasked(const AccessLibrary& library,
                                                            const AgentAccess& access,
                                                            const RememberedSession& session);

// "{label}: {tool}, {tool}" for each item.
std::vector<std::string> format_repository_lines(const std::vector<RepositoryExtras>& items);

// Whether the session allows without asking a tool whose unasked use needs confirmation that
// the repository itself does not.
bool any_group_unasked(const EffectiveRules& session, const EffectiveRules& repository);

// The tool is allow for the session and missing from, or not allow in, the repository's rules.
bool rule_allows_unasked(const EffectiveRules& session, const EffectiveRules& repository,
                         const std::string& tool);

}  // namespace morvik::agent
