// Whether a repository surely has no submodule, told from what one stat and the cached index show,
// without the submodule listing's read of HEAD's whole tree.
#pragma once

#include <git2.h>

#include "git/cache/cached_index.hpp"

namespace morvik::git {

// True when nothing libgit2 lists submodules from holds one: no submodule entry in the index, the
// index making HEAD's tree (nothing_staged), no .gitmodules file in the work folder and no
// submodule section in the configuration. False when that is not known.
bool has_no_submodules(git_repository* repo, const CachedIndex& index);

}  // namespace morvik::git
