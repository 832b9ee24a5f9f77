// Small libraries for the library tests, built record by record.
#pragma once

#include <optional>
#include <string>

#include "library/library.hpp"

namespace morvik::library::test {

inline Profile profile(std::string id, std::string name = "Profile") {
    Profile p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.color = "#a6e3a1";
    return p;
}

inline Project project(std::string id, std::string profile_id, std::string name = "Project") {
    Project p;
    p.id = std::move(id);
    p.profile_id = std::move(profile_id);
    p.name = std::move(name);
    return p;
}

inline RepoEntry repo(std::string id, std::string profile_id, std::optional<std::string> project_id,
                      std::string path) {
    RepoEntry r;
    r.id = std::move(id);
    r.profile_id = std::move(profile_id);
    r.project_id = std::move(project_id);
    r.path = std::move(path);
    r.name = r.path.substr(r.path.find_last_of('/') + 1);
    return r;
}

// Two profiles: "p1" with project "j1" holding "r1" (/src/a) and with "r2" (/src/b) directly
// under it; "p2" with project "j2" and "r3" (/src/a).
inline Library two_profiles() {
    Library library;
    library.profiles = {profile("p1", "Work"), profile("p2", "Home")};
    library.projects = {project("j1", "p1", "Tools"), project("j2", "p2", "Games")};
    library.repos = {repo("r1", "p1", "j1", "/src/a"), repo("r2", "p1", std::nullopt, "/src/b"),
                     repo("r3", "p2", std::nullopt, "/src/a")};
    return library;
}

}  // namespace morvik::library::test
