// Whether a checkout can write blobs as they are: libgit2 looks up every written file's attributes
// (a path resolution and a look at each parent folder per file) only to find no filter.
#pragma once

#include <git2.h>

namespace morvik::git {

// True when no attribute file can reach the target's paths (none in the git folder, the global
// or system locations, nor at any folder of the target in the tree, the index or the work tree)
// and core.autocrlf is off: no filter applies, so the checkout may skip the lookups. False on any
// doubt, whatever could not be read included.
bool no_filter_applies(git_repository* repo, const git_tree* target);

}  // namespace morvik::git
