// One submodule brought to the commit its parent records, as libgit2's update with init does it,
// but cloning and fetching through the remotes made from the configuration: libgit2's update makes
// and looks up its remotes with regular expressions whose match data it never frees.
#pragma once

#include <git2.h>

namespace morvik::submodules {

// Sets up a submodule not set up yet (its URL into the parent's configuration, a clone into the
// parent's modules folder without a checkout), else fetches when the recorded commit is missing;
// then checks out the recorded commit safely with a detached HEAD. A submodule only in the
// configuration is left alone. Answers 0, or libgit2's failing code with its error set.
int update_one_submodule(git_submodule* submodule, const git_fetch_options& fetch);

}  // namespace morvik::submodules
