// The index entries of one conflicted path: ancestor (stage 1), ours (stage 2), theirs (stage 3).
#pragma once

#include <git2.h>

#include <optional>
#include <string>

#include "core/result.hpp"
#include "git/base/handles.hpp"

namespace morvik::conflicts {

// A copy of an index entry that outlives the index; `raw.path` is not kept (null).
struct ConflictEntry {
    git_index_entry raw{};
    std::string path;
    bool is_submodule() const { return raw.mode == GIT_FILEMODE_COMMIT; }
    bool is_link() const { return raw.mode == GIT_FILEMODE_LINK; }
};

struct ConflictEntries {
    std::optional<ConflictEntry> ancestor;
    std::optional<ConflictEntry> ours;
    std::optional<ConflictEntry> theirs;
};

// The first conflict, in the index's order, whose our, their or ancestor path equals `file` byte
// for byte. Errors: the library's message when the iteration cannot start, "{file} has no
// conflict to resolve".
Result<ConflictEntries> find_conflict(git_index* index, const std::string& file);

// The repository's index. Error: the library's message.
Result<git::Index> read_repository_index(git_repository* repo);

}  // namespace morvik::conflicts
