// Setting levels and scope rules.
#include "agent/rule_editing.hpp"

#include <fmt/format.h>

#include "agent/levels.hpp"
#include "agent/validate_rules.hpp"

namespace morvik::agent {
namespace {

// The word the error texts use for a scope other than the whole program.
std::string_view scope_kind(Scope scope) {
    switch (scope) {
        case Scope::Profile:
            return "profile";
        case Scope::Project:
            return "project";
        default:
            return "repository";
    }
}

// The reference leads into the record itself, so changes made through it are stored. Scope::Morvik
// would land in the default branch and reach the repositories, so callers have to handle that
// scope first.
std::map<std::string, Rules>& scope_entries(AgentAccess& access, Scope scope) {
    switch (scope) {
        case Scope::Profile:
            return access.profiles;
        case Scope::Project:
            return access.projects;
        default:
            return access.repos;
    }
}

bool library_has(const AccessLibrary& library, Scope scope, const std::string& id) {
    switch (scope) {
        case Scope::Profile:
            return library.profile(id) != nullptr;
        case Scope::Project:
            return library.project(id) != nullptr;
        default:
            return library.repo(id) != nullptr;
    }
}

}  // namespace

Status set_repositories_level(AgentAccess& access, const AccessLibrary& library,
                              const std::vector<std::string>& repo_ids, std::optional<Level> level) {
    // All ids are checked before the first change, so an unknown id at the end of the list cannot
    // leave the earlier repositories already edited.
    for (const std::string& id : repo_ids)
        if (!library.repo(id)) return fail(fmt::format("no repository with id {}", id));
    // An id listed twice does no harm: the second pass stores the same rules again or erases an
    // entry that is already gone.
    for (const std::string& id : repo_ids) {
        if (level)
            access.repos.insert_or_assign(id, expand_level(*level));
        else
            access.repos.erase(id);
    }
    return {};
}

Status set_scope_rules(AgentAccess& access, const AccessLibrary& library, Scope scope,
                       const std::optional<std::string>& id, const Rules& rules) {
    if (auto valid = validate_rules(rules); !valid) return valid;
    // The program-wide rules are a single set, not a map entry, so the id is ignored and empty
    // rules are stored as they are. Returning here also keeps this scope away from the helpers,
    // whose default branch means a repository.
    if (scope == Scope::Morvik) {
        access.morvik = rules;
        return {};
    }
    if (!id) return fail(fmt::format("which {}?", scope_kind(scope)));
    if (!library_has(library, scope, *id))
        return fail(fmt::format("no {} with id {}", scope_kind(scope), *id));
    auto& entries = scope_entries(access, scope);
    if (rules.empty())
        entries.erase(*id);
    else
        entries.insert_or_assign(*id, rules);
    return {};
}

}  // namespace morvik::agent
