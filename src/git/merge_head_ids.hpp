// The commits a merge in progress brings in, as MERGE_HEAD names them.
#pragma once

#include <git2.h>

#include <vector>

namespace morvik::git {

// One id a line of MERGE_HEAD in the git folder, in file order; lines that are not an id are
// skipped, and a missing file means none.
std::vector<git_oid> read_merge_head_ids(git_repository* repo);

}  // namespace morvik::git
