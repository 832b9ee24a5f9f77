// Looking a commit up by id.
#pragma once

#include <git2.h>

#include "core/result.hpp"
#include "git/handles.hpp"

namespace morvik::git {

// The commit with this id. Error: libgit2's text.
Result<Commit> lookup_commit(git_repository* repo, const git_oid& id);

}  // namespace morvik::git
