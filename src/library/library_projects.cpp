// Projects: create, rename, move, delete.
#include "library/library_projects.hpp"

#include <algorithm>

#include "core/uuid.hpp"
#include "library/clean_text.hpp"

namespace morvik::library {

namespace {

// Edits projects and keeps the repository entries that refer to them in step. An entry holds a
// profile id and an optional project id; an entry without a project equals no project id, not even
// an empty one. Moving a project therefore has to rewrite the profile id of its entries as well,
// while deleting it only clears their project id.
bool in_project(const RepoEntry& repo, const std::string& project_id) {
    return repo.project_id == project_id;
}

// Whether moving the project's entries would put one path twice into the target profile.
bool clashes_in_target(const Library& library, const std::string& project_id, const std::string& profile_id) {
    for (const RepoEntry& moving : library.repos) {
        if (!in_project(moving, project_id)) continue;
        for (const RepoEntry& staying : library.repos) {
            // Entries of the project travel together and cannot clash with each other. If the
            // project holds "/r" and the target profile has another "/r" outside it, the answer is
            // true; a "/r" in a third profile does not count.
            if (in_project(staying, project_id) || staying.profile_id != profile_id) continue;
            if (staying.path == moving.path) return true;
        }
    }
    return false;
}

}  // namespace

Status create_project(Library& library, const std::string& profile_id, const std::string& name) {
    auto cleaned = clean_name(name);
    if (!cleaned) return fail(cleaned.error());
    if (!find_profile(library, profile_id)) return fail("no such profile");
    Project project;
    project.id = new_uuid_v4();
    project.profile_id = profile_id;
    project.name = std::move(*cleaned);
    library.projects.push_back(std::move(project));
    return {};
}

Status rename_project(Library& library, const std::string& project_id, const std::string& name) {
    auto cleaned = clean_name(name);
    if (!cleaned) return fail(cleaned.error());
    Project* project = find_project(library, project_id);
    if (!project) return fail("no such project");
    project->name = std::move(*cleaned);
    return {};
}

Status move_project(Library& library, const std::string& project_id, const std::string& profile_id) {
    Project* project = find_project(library, project_id);
    if (!project) return fail("no such project");
    if (!find_profile(library, profile_id)) return fail("no such profile");
    if (clashes_in_target(library, project_id, profile_id))
        return fail("this repository is already in this profile");
    // Entries and project must change together, or an entry would name a project of a different
    // profile. The project pointer stays valid because the loop leaves library.projects alone.
    for (RepoEntry& repo : library.repos)
        if (in_project(repo, project_id)) repo.profile_id = profile_id;
    project->profile_id = profile_id;
    return {};
}

Status delete_project(Library& library, const std::string& project_id) {
    if (!find_project(library, project_id)) return fail("no such project");
    std::erase_if(library.projects, [&](const Project& p) { return p.id == project_id; });
    // Only the project link is cleared; profile_id stays, which keeps the entry in its profile.
    for (RepoEntry& repo : library.repos)
        if (in_project(repo, project_id)) repo.project_id.reset();
    return {};
}

}  // namespace morvik::library
