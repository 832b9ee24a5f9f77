// Per-level SSH authentication and merge-commit overrides.
#include "library/library_overrides.hpp"

#include <fmt/format.h>

#include "library/clean_text.hpp"

namespace morvik::library {

// Finds a project or repository entry by id and overwrites its optional settings in place. The
// lookup comes before the first assignment, so a failed call changes nothing. Both authentication
// setters replace the key path and the agent flag together, so a caller that wants to keep one of
// them has to pass its current value again.
Status set_project_auth(Library& library, const std::string& project_id,
                        const std::optional<std::string>& ssh_key_path, std::optional<bool> use_agent) {
    Project* project = find_project(library, project_id);
    if (!project) return fail("no such project");
    project->ssh_key_path = clean_key_path(ssh_key_path);
    project->use_agent = use_agent;
    return {};
}

Status set_repository_auth(Library& library, const std::string& repo_id,
                           const std::optional<std::string>& ssh_key_path, std::optional<bool> use_agent) {
    RepoEntry* repo = find_repo(library, repo_id);
    if (!repo) return fail("no such repository");
    repo->ssh_key_path = clean_key_path(ssh_key_path);
    repo->use_agent = use_agent;
    return {};
}

// The level decides which collection the id is looked up in, and its text must match exactly. An
// absent value is stored as such and stays distinct from false, which is an explicit choice.
Status set_merge_commit(Library& library, const std::string& level, const std::string& id,
                        std::optional<bool> value) {
    if (level == "repo") {
        RepoEntry* repo = find_repo(library, id);
        if (!repo) return fail("no such repository");
        repo->always_merge_commit = value;
        return {};
    }
    if (level == "project") {
        Project* project = find_project(library, id);
        if (!project) return fail("no such project");
        project->always_merge_commit = value;
        return {};
    }
    return fail(fmt::format("unknown level: {}", level));
}

}  // namespace morvik::library
