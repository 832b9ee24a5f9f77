// Every change of the work folder staged into an index in memory, as `git add -A` stages it.
#pragma once

#include <git2.h>

#include "core/result.hpp"

namespace morvik::git {

// Adds each untracked file that is not ignored and each changed tracked file, and removes each
// deleted one, in `index` (nothing is written). An untracked nested repository, which libgit2
// lists as its folder and cannot add, is left out. Error: libgit2's text.
Status stage_work_folder(git_repository* repo, git_index* index);

}  // namespace morvik::git
