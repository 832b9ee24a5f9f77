// What the access rules read of the library: profiles and projects by id and name, repositories
// by id, name and place. The library hands over these facts; ids compare as exact text.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace morvik::agent {

struct AccessLibrary {
    struct Profile {
        std::string id;
        std::string name;
    };
    struct Project {
        std::string id;
        std::string name;
    };
    struct Repo {
        std::string id;
        std::string profile_id;
        std::optional<std::string> project_id;
        std::string name;
    };
    std::vector<Profile> profiles;  // each list in library order
    std::vector<Project> projects;
    std::vector<Repo> repos;

    const Profile* profile(const std::string& id) const;  // the first with the id, or null
    const Project* project(const std::string& id) const;
    const Repo* repo(const std::string& id) const;
};

// The ids pruning keeps rules for.
struct LibraryIds {
    std::set<std::string> profiles;
    std::set<std::string> projects;
    std::set<std::string> repos;
};

LibraryIds library_ids(const AccessLibrary& library);

}  // namespace morvik::agent
