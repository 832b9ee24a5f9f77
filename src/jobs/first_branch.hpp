// The first branch of a clone of an empty repository. libgit2 1.5.1 speaks only protocol v0, in
// which a server does not show the branch its unborn HEAD names, and then sets up "master" to
// track whatever init made HEAD: the first push would make a stray branch.
#pragma once

#include <string>

#include "core/result.hpp"

namespace morvik::jobs {

// The effective "init.defaultBranch" of the clone's configuration (the generated files attached),
// else git's default "master", made HEAD's branch and set to track the same name on "origin";
// libgit2's tracking of "master" goes when the name is another. Answers the branch's name. Error:
// the texts of open_repo_at, or libgit2's text.
Result<std::string> set_up_first_branch(const std::string& destination);

}  // namespace morvik::jobs
