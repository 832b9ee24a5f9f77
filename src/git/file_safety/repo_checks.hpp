// Checks the changing operations share: a work tree, no operation under way, and the paths of
// the uncommitted changes.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::git {

// The work folder. Error: "a bare repository has no working tree".
Result<std::filesystem::path> require_work_tree(git_repository* repo);

// Nothing when libgit2 reports a clean state. Error: "another operation (merge, rebase, …) is
// in progress".
Status require_clean_state(git_repository* repo);

enum class Untracked { Excluded, Included };

// The paths of every uncommitted change in status order, untracked folders recursed into and
// ignored files never listed. Error: libgit2's message alone.
Result<std::vector<std::string>> changed_paths(git_repository* repo, Untracked untracked);

}  // namespace morvik::git
