// The git-ignored files and folders of the main work tree, offered for copying into a new worktree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"

namespace morvik::worktrees {

struct FolderEntry {
    std::string path;  // relative to the main work tree, "/"-separated; a folder ends with "/"
    bool is_dir = false;
    std::optional<std::uint64_t> size;  // a file's size; none for a folder or an unreadable file
    friend bool operator==(const FolderEntry&, const FolderEntry&) = default;
};

// An ignored folder is one entry and nothing inside it; ".worktrees" is left out. Sorted by path as
// bytes. Errors: "could not open {path}: {cause}", "a bare repository has no working folder",
// libgit2's message.
Result<std::vector<FolderEntry>> worktree_ignored_entries(const std::string& path);

constexpr auto json_shape(json::Tag<FolderEntry>) {
    using json::field;
    return json::record<FolderEntry>("FolderEntry", field("path", &FolderEntry::path),
                                     field("is_dir", &FolderEntry::is_dir),
                                     field("size", &FolderEntry::size));
}

}  // namespace morvik::worktrees
