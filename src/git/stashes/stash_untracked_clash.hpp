// The stash's untracked files that something in the work tree stands in the way of.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::git {

// The paths of the stash's untracked files where the work tree already holds something that the
// stash's own work does not take away first (an ignored file, a file where the stash has a
// folder, a submodule's folder), sorted. libgit2 would write over them; git refuses ("{path}
// already exists, no checkout"). Error: libgit2's message alone.
Result<std::vector<std::string>> untracked_paths_in_the_way(git_repository* repo, const git_oid& stash,
                                                            const std::filesystem::path& work);

// "{path} already exists, no checkout", or the paths joined by ", " and "already exist".
std::string already_exists_text(const std::vector<std::string>& paths);

}  // namespace morvik::git
