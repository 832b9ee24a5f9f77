// The tree an index file says its entries make, from its cache-tree extension: git and libgit2
// keep the root's id there while no entry changed since the tree was last written, so a staged
// diff against a HEAD whose tree is that id has nothing to find.
#pragma once

#include <git2.h>

#include <filesystem>
#include <optional>

namespace morvik::git {

// The root tree id of the cache-tree of the index file at `path`, when the file's checksum is
// `checksum` (the index as libgit2 read it), the root entry is valid, and every entry is a plain
// one (stage 0, not only intended to add, not a folder of a sparse index; no split index).
// None otherwise, also when the file cannot be read or does not parse.
std::optional<git_oid> index_cache_tree_root(const std::filesystem::path& path, const git_oid& checksum);

// The same for an index as libgit2 last read it from its file (none for an index never read).
std::optional<git_oid> index_cache_tree_root(git_index* index);

}  // namespace morvik::git
