// Lookups by id in the library facts the access rules read.
#include "agent/access_library.hpp"

#include <algorithm>

namespace morvik::agent {
namespace {

// Linear searches and id collection over the library's lists, shared by its three kinds of item
// through templates that need only an `id` member. The lookups answer pointers into the library's
// own vectors, so a caller must not keep one past a change to that list or the library's end.
template <class T>
const T* first_with_id(const std::vector<T>& items, const std::string& id) {
    auto found = std::ranges::find(items, id, &T::id);
    return found == items.end() ? nullptr : &*found;
}

template <class T>
std::set<std::string> ids_of(const std::vector<T>& items) {
    std::set<std::string> ids;
    for (const T& item : items) ids.insert(item.id);
    return ids;
}

}  // namespace

const AccessLibrary::Profile* AccessLibrary::profile(const std::string& id) const {
    return first_with_id(profiles, id);
}
const AccessLibrary::Project* AccessLibrary::project(const std::string& id) const {
    return first_with_id(projects, id);
}
const AccessLibrary::Repo* AccessLibrary::repo(const std::string& id) const {
    return first_with_id(repos, id);
}

// Each set drops duplicates and order, and an empty list gives an empty set.
LibraryIds library_ids(const AccessLibrary& library) {
    return {ids_of(library.profiles), ids_of(library.projects), ids_of(library.repos)};
}

}  // namespace morvik::agent
