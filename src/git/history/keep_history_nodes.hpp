// After a clone: every commit the references reach read once and cached on disk, so that the
// repository's very first opening reads no commit object.
#pragma once

#include <git2.h>

namespace morvik::git {

// Reads the history of every reference and keeps its nodes; does nothing where no nodes are
// cached (no data folder set, a shallow clone). Failures only leave the file unwritten.
void keep_history_nodes(git_repository* repo);

}  // namespace morvik::git
