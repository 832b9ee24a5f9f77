// Finding a path's conflict among the index's conflict entries.
#include "conflicts/conflict_entries.hpp"

#include <fmt/format.h>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"

namespace morvik::conflicts {
namespace {

std::optional<ConflictEntry> copy_entry(const git_index_entry* entry) {
    if (entry == nullptr) return std::nullopt;
    ConflictEntry copy{*entry, entry->path};
    copy.raw.path = nullptr;
    return copy;
}

bool matches(const git_index_entry* entry, const std::string& file) {
    return entry != nullptr && file == entry->path;
}

}  // namespace

Result<ConflictEntries> find_conflict(git_index* index, const std::string& file) {
    git_index_conflict_iterator* raw = nullptr;
    if (int rc = git_index_conflict_iterator_new(&raw, index); rc < 0)
        return fail(git::take_git_error(rc).text());
    git::IndexConflictIterator conflicts{raw};
    const git_index_entry* ancestor = nullptr;
    const git_index_entry* ours = nullptr;
    const git_index_entry* theirs = nullptr;
    // libgit2's iterator does not move past a conflict it fails to read, so an error ends the
    // walk as if the conflicts were used up.
    while (git_index_conflict_next(&ancestor, &ours, &theirs, conflicts.get()) == 0) {
        if (matches(ours, file) || matches(theirs, file) || matches(ancestor, file))
            return ConflictEntries{copy_entry(ancestor), copy_entry(ours), copy_entry(theirs)};
    }
    git_error_clear();
    return fail(fmt::format("{} has no conflict to resolve", file));
}

Result<git::Index> read_repository_index(git_repository* repo) {
    git_index* raw = nullptr;
    if (int rc = git_repository_index(&raw, repo); rc < 0) return fail(git::take_git_error(rc).text());
    return git::Index{raw};
}

}  // namespace morvik::conflicts
