// Collecting the paths of status lists and index conflicts.
#include "git/path_collectors.hpp"

#include "core/unicode_text.hpp"
#include "git/git_error.hpp"
#include "git/handles.hpp"

namespace morvik::git {

// An entry can carry a staged change, an unstaged one or both. The staged delta wins, so a file
// both staged and edited again gives one path, and a rename gives its old name.
std::vector<std::string> collect_status_paths(git_status_list* list) {
    std::vector<std::string> paths;
    const std::size_t count = git_status_list_entrycount(list);
    for (std::size_t i = 0; i < count; ++i) {
        const git_status_entry* entry = git_status_byindex(list, i);
        const git_diff_delta* delta = entry->head_to_index ? entry->head_to_index : entry->index_to_workdir;
        // Paths that are not UTF-8 are left out, so the result can be shorter than the entry
        // count.
        if (!delta || !delta->old_file.path || !is_valid_utf8(delta->old_file.path)) continue;
        paths.emplace_back(delta->old_file.path);
    }
    return paths;
}

// An iterator failure is not reported to the caller: the result then holds just the paths gathered
// before it.
std::vector<std::string> collect_conflict_paths(git_index* index) {
    std::vector<std::string> paths;
    git_index_conflict_iterator* raw = nullptr;
    if (int rc = git_index_conflict_iterator_new(&raw, index); rc < 0) {
        take_git_error(rc);
        return paths;
    }
    IndexConflictIterator conflicts{raw};
    for (;;) {
        const git_index_entry* ancestor = nullptr;
        const git_index_entry* ours = nullptr;
        const git_index_entry* theirs = nullptr;
        int rc = git_index_conflict_next(&ancestor, &ours, &theirs, conflicts.get());
        if (rc == GIT_ITEROVER) break;
        if (rc < 0) {
            // libgit2 does not move past an entry it cannot read, so a retry would never end.
            take_git_error(rc);
            break;
        }
        // A side is null where it lacks the file. With a file we deleted and they changed, `ours`
        // is null and the path comes from `theirs`; the ancestor serves when both are null.
        const git_index_entry* side = ours ? ours : theirs ? theirs : ancestor;
        if (side) paths.push_back(replace_invalid_utf8(side->path));
    }
    return paths;
}

}  // namespace morvik::git
