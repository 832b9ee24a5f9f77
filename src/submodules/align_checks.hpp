// The checks of an align run: nothing is changed before all of them pass.
#pragma once

#include "submodules/align_run.hpp"

namespace morvik::submodules {

// Fills the run's identity, message parts, branches, rows and chosen commits. The state checks of
// the items also run for every submodule that encloses another, named or not. The first failing
// check answers, unworded: "no commit identity: set a name and email on the profile", "the commit
// message must not be empty", open_repo_at's, "check out a branch in the repository first: the
// commit goes on it", check_ref_name's, "a branch named {name} already exists", "the repository
// has staged changes: commit or unstage them first, so they don't go into this commit",
// list_submodules', "{path} isn't a submodule here", "{path} has changes of its own: commit, stash
// or discard them in it first", "{path} isn't set up here: Update it first", "{path} has no commit
// {commit}", "{path} already has a tag {tag}", "the repository already has a tag {tag}".
AlignStep check_align_plan(AlignRun& run);

}  // namespace morvik::submodules
