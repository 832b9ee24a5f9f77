// The commit nodes kept on disk, one file per repository in the kept files' folder: what one
// opening read of the commits (parents, times, levels) serves every later start of the program.
// A file is used only while every pack file its commits were read from is still there (a gc or a
// force-push followed by a prune replaces them) and it reads sound; otherwise it is passed over
// and written anew.
#pragma once

#include <git2.h>

#include <memory>

#include "git/commit_nodes_file.hpp"
#include "git/kept_files_folder.hpp"

namespace morvik::git {

// The kept nodes of the repository's history, or null when there are none that can be used. Read
// once per start while the file is unchanged.
std::shared_ptr<const CommitNodesTable> kept_commit_nodes(git_repository* repo);

// Replaces the repository's file with `table` (ids sorted, indexed). Tables past the bound are
// not written.
void keep_commit_nodes(git_repository* repo, CommitNodesTable table);

// Whether the repository may keep a file (kept_file_of).
bool may_keep_commit_nodes(git_repository* repo);

}  // namespace morvik::git
