// A hard reset measured against the index, as git measures it.
#pragma once

#include <git2.h>

#include "core/result.hpp"

namespace morvik::git {

// Branch, index and work tree set to the target. A work file the index does not hold is
// untracked and stays, unless the target holds its path. Error: libgit2's message alone.
Status reset_hard_to(git_repository* repo, const git_object* target);

}  // namespace morvik::git
