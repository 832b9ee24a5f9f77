// Collecting the paths of status lists.
#include "git/base/status_paths.hpp"

#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {

// Turns a status list into one path per usable entry, copied so that the paths outlive the list,
// and recognises entries that end in a slash.
std::vector<std::string> collect_status_paths(git_status_list* list) {
    std::vector<std::string> paths;
    const std::size_t count = git_status_list_entrycount(list);
    for (std::size_t i = 0; i < count; ++i) {
        const git_status_entry* entry = git_status_byindex(list, i);
        // The staged change is preferred; an entry without one uses its working-tree change.
        const git_diff_delta* delta = entry->head_to_index ? entry->head_to_index : entry->index_to_workdir;
        if (!delta || !delta->old_file.path || !is_valid_utf8(delta->old_file.path)) continue;
        paths.emplace_back(delta->old_file.path);
    }
    return paths;
}

// "lib/" answers true and "lib" false; the empty test must come first, since back() needs a
// character.
bool is_nested_repository_entry(std::string_view path) {
    return !path.empty() && path.back() == '/';
}

}  // namespace morvik::git
