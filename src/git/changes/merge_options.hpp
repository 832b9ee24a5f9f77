// The options of every merge made here (merges, their previews, cherry-picks and reverts): git's
// rename limit instead of libgit2's.
#pragma once

#include <git2.h>

namespace morvik::git {

// What git's merge falls back to when neither merge.renameLimit nor diff.renameLimit is set, or
// when the one set is not above 0.
inline constexpr int git_merge_rename_limit = 7000;

// libgit2's default merge options with rename detection given up only past git's limit:
// merge.renameLimit, else diff.renameLimit, else 7000. libgit2's own default, 1000, stops looking
// for renames in a merge with many changed paths, so a renamed and edited file becomes
// "changed here, deleted there" where git pairs it up.
git_merge_options merge_options(git_repository* repo);

}  // namespace morvik::git
