// The commit nodes kept on disk, one file per repository in the program's data folder (never in
// the repository): what one opening read of the commits (parents, times, levels) serves every
// later start of the program. A file is used only while every pack file its commits were read
// from is still there (a gc or a force-push followed by a prune replaces them) and it reads sound;
// otherwise it is passed over and written anew. Repositories whose parents are cut or replaced
// (a shallow clone, grafts) keep no file.
#pragma once

#include <git2.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "git/commit_nodes_file.hpp"

namespace morvik::git {

// The folder the files are kept in, set once at start-up; none (the default) keeps nothing.
void set_kept_nodes_folder(std::optional<std::filesystem::path> folder);

// The kept nodes of the repository's history, or null when there are none that can be used. Read
// once per process while the file is unchanged.
std::shared_ptr<const CommitNodesTable> kept_commit_nodes(git_repository* repo);

// Replaces the repository's file with `table` (ids sorted, indexed), written atomically. Tables
// past the bound are not written. Failures are logged only: the file only saves time.
void keep_commit_nodes(git_repository* repo, CommitNodesTable table);

// Whether the repository may keep a file: no shallow list or grafts, and a folder set.
bool may_keep_commit_nodes(git_repository* repo);

}  // namespace morvik::git
