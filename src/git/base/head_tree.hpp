// HEAD's tree.
#pragma once

#include <git2.h>

#include "git/base/handles.hpp"

namespace morvik::git {

// HEAD's tree, or none when HEAD cannot be read or peeled (an unborn branch).
Tree head_tree(git_repository* repo);

}  // namespace morvik::git
