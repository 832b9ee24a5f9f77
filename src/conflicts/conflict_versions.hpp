// The three versions of a conflict read from its index entries, and the kind they make.
#pragma once

#include <git2.h>

#include <string>

#include "conflicts/conflict_entries.hpp"
#include "conflicts/conflict_file.hpp"

namespace morvik::conflicts {

struct ConflictVersions {
    ConflictKind kind = ConflictKind::Text;
    // Filled for kind "text" only; an absent entry reads as empty.
    std::string base;
    std::string ours;
    std::string theirs;
};

// The kind by the first test that holds: a submodule entry, differing paths, no entry of ours,
// none of theirs, a link entry (a link is taken whole), a version over the size limit or
// unreadable, a NUL byte in the first 8000 bytes, text that is not UTF-8.
ConflictVersions read_conflict_versions(git_repository* repo, const ConflictEntries& entries);

// "\r\n" when our text holds a CR LF anywhere, else "\n".
std::string text_eol(const std::string& ours);

}  // namespace morvik::conflicts
