// Whether the staged diff is sure to be empty without reading a tree: the index's cache-tree says
// its entries make HEAD's tree.
#pragma once

#include <git2.h>

#include "git/cache/cached_index.hpp"

namespace morvik::git {

// True when HEAD peels to a tree and the cached index's entries make that very tree; false when
// that is not known (the staged diff then tells).
bool nothing_staged(git_repository* repo, const CachedIndex& index);

}  // namespace morvik::git
