// Handing the library's facts to the agent access rules.
#include "library/library_access_view.hpp"

namespace morvik::library {

agent::AccessLibrary access_library_of(const Library& library) {
    agent::AccessLibrary view;
    for (const Profile& p : library.profiles) view.profiles.push_back({p.id, p.name});
    for (const Project& p : library.projects) view.projects.push_back({p.id, p.name});
    for (const RepoEntry& r : library.repos) view.repos.push_back({r.id, r.profile_id, r.project_id, r.name});
    return view;
}

}  // namespace morvik::library
