// Moving a repository entry to another profile or project.
#include <algorithm>

#include "library/library_repositories.hpp"

namespace morvik::library {

// Reassigns one repository entry to a profile and optional project once every check has passed.
// The project must belong to the target profile, so the two ids written at the end agree.
Status move_repository(Library& library, const std::string& repo_id, const std::string& profile_id,
                       const std::optional<std::string>& project_id) {
    RepoEntry* repo = find_repo(library, repo_id);
    if (!repo) return fail("no such repository");
    if (!find_profile(library, profile_id)) return fail("no such profile");
    if (project_id && !find_project_of_profile(library, *project_id, profile_id))
        return fail("no such project");
    // The entry itself is left out of the comparison; otherwise changing only its project within
    // the same profile would be refused.
    bool taken = std::any_of(library.repos.begin(), library.repos.end(), [&](const RepoEntry& other) {
        return other.id != repo->id && other.profile_id == profile_id && other.path == repo->path;
    });
    if (taken) return fail("this repository is already in this profile");
    repo->profile_id = profile_id;
    repo->project_id = project_id;
    return {};
}

}  // namespace morvik::library
