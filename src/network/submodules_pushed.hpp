// Before a push: every submodule commit the pushed commits record must be on its submodule's
// server already, or the other side could not check them out.
#pragma once

#include <git2.h>

#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace morvik::network {

using SubmodulePairs = std::vector<std::pair<std::string, git_oid>>;  // path text, recorded commit

bool has_path_commit(const SubmodulePairs& pairs, const std::string& path, const git_oid& commit);

// Walks the commits from `commit` that `known` (commits on the server) lacks. A submodule that
// is not checked out here is skipped. Errors: libgit2's text, "{path} at {short} isn't on its
// server yet: push it first (open it from Submodules), then push this. Nothing was pushed."
Status check_submodules_pushed(git_repository* repo, const git_oid& commit,
                               const std::vector<git_oid>& known);

}  // namespace morvik::network
