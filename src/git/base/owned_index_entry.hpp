// An index entry with its path owned alongside (git_index_entry only borrows the path).
#pragma once

#include <git2.h>

#include <string>

namespace morvik::git {

struct OwnedIndexEntry {
    std::string path;
    git_index_entry entry{};
    // The entry with its path pointing into this record.
    const git_index_entry* get() {
        entry.path = path.c_str();
        return &entry;
    }
};

}  // namespace morvik::git
