// Index entries given the stat data of work files another module rewrote (LFS content written
// over pointers, files marked read-only), so that the files still show as unchanged.
#pragma once

#include <git2.h>

#include <functional>
#include <vector>

#include "core/result.hpp"
#include "git/base/owned_index_entry.hpp"

namespace morvik::git {

// Reads the index, may rewrite work files, and answers the entries to replace.
using EntriesToRefresh = std::function<std::vector<OwnedIndexEntry>(git_index* index)>;

// Refused before `entries_for` runs when the index's lock file is there; the entries it answers
// are added and the index written when there is any. Errors: the lock file's text, libgit2's.
Status refresh_index_entries(git_repository* repo, const EntriesToRefresh& entries_for);

}  // namespace morvik::git
