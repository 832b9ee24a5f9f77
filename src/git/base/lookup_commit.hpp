// Looking a commit up by id, and its parents.
#pragma once

#include <git2.h>

#include <vector>

#include "core/result.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {

// The commit with this id. Error: libgit2's text.
Result<Commit> lookup_commit(git_repository* repo, const git_oid& id);

// The commit's parent ids in parent order.
std::vector<git_oid> parent_ids(const git_commit* commit);

}  // namespace morvik::git
