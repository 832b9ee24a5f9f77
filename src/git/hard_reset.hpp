// A hard reset measured against the index, as git measures it.
#pragma once

#include <git2.h>

#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::git {

// Branch, index and work tree set to the target. A work file the index does not hold is
// untracked and stays, unless the target holds its path. Error: libgit2's message alone.
Status reset_hard_to(git_repository* repo, const git_object* target);

// The same where only `paths` can differ from the target in the index or the work tree (and no
// untracked file stands at a path the target holds): the checkout looks at those paths alone.
// The index is still set to the whole target.
Status reset_hard_to(git_repository* repo, const git_object* target, const std::vector<std::string>& paths);

}  // namespace morvik::git
