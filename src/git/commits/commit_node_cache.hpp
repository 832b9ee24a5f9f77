// The commit nodes cached on disk, one file per repository in the cached files' folder: what one
// opening read of the commits (parents, times, levels) serves every later start of the program.
// A file is used only while every pack file its commits were read from is still there (a gc or a
// force-push followed by a prune replaces them) and it reads sound; otherwise it is passed over
// and written anew.
#pragma once

#include <git2.h>

#include <memory>

#include "git/base/cache_folder.hpp"
#include "git/commits/commit_nodes_file.hpp"

namespace morvik::git {

// The cached nodes of the repository's history, read in place, or null when there are none that
// can be used. Checked once per start while the file is unchanged.
std::shared_ptr<const CommitNodesView> commit_node_cache(git_repository* repo);

// Replaces the repository's file with `table` (ids sorted, indexed). Tables past the bound are
// not written.
void cache_commit_nodes(git_repository* repo, CommitNodesTable table);

// Whether the repository may keep a file (cache_file_of).
bool may_cache_commit_nodes(git_repository* repo);

}  // namespace morvik::git
