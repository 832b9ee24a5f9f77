// Lookups of library records by id: a scan in list order, first exact match.
#include "library/library.hpp"

#include <algorithm>

namespace morvik::library {

namespace {

template <class Record>
Record* first_with_id(std::vector<Record>& list, const std::string& id) {
    auto found = std::find_if(list.begin(), list.end(), [&](const Record& r) { return r.id == id; });
    return found == list.end() ? nullptr : &*found;
}

template <class Record>
const Record* first_with_id(const std::vector<Record>& list, const std::string& id) {
    auto found = std::find_if(list.begin(), list.end(), [&](const Record& r) { return r.id == id; });
    return found == list.end() ? nullptr : &*found;
}

}  // namespace

Profile* find_profile(Library& library, const std::string& id) {
    return first_with_id(library.profiles, id);
}
const Profile* find_profile(const Library& library, const std::string& id) {
    return first_with_id(library.profiles, id);
}
Project* find_project(Library& library, const std::string& id) {
    return first_with_id(library.projects, id);
}
const Project* find_project(const Library& library, const std::string& id) {
    return first_with_id(library.projects, id);
}
RepoEntry* find_repo(Library& library, const std::string& id) {
    return first_with_id(library.repos, id);
}
const RepoEntry* find_repo(const Library& library, const std::string& id) {
    return first_with_id(library.repos, id);
}

const Project* find_project_of_profile(const Library& library, const std::string& id,
                                       const std::string& profile_id) {
    auto found = std::find_if(library.projects.begin(), library.projects.end(),
                              [&](const Project& p) { return p.id == id && p.profile_id == profile_id; });
    return found == library.projects.end() ? nullptr : &*found;
}

}  // namespace morvik::library
