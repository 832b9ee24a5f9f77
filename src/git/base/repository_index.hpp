// The index of an open repository, owned.
#pragma once

#include <git2.h>

#include "core/result.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {

// Error: libgit2's text.
Result<Index> repository_index(git_repository* repo);

}  // namespace morvik::git
