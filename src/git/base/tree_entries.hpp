// Questions about a tree's entries that the changing operations share.
#pragma once

#include <git2.h>

#include <string>

namespace morvik::git {

// Whether the tree (none counts as empty) has an entry at the slash-separated path.
bool tree_has_path(git_tree* tree, const std::string& path);

// Whether the tree of that id has no entries; a tree that cannot be read is not empty.
bool is_empty_tree(git_repository* repo, const git_oid& id);

}  // namespace morvik::git
