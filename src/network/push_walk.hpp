// The commits a push adds: those reachable from what is pushed that the server is known to have
// none of.
#pragma once

#include <git2.h>

#include <vector>

#include "core/result.hpp"
#include "git/base/handles.hpp"

namespace morvik::network {

// A walk from `tip` with every commit of `known` hidden. Error: libgit2's text.
Result<git::Revwalk> walk_commits_to_push(git_repository* repo, const git_oid& tip,
                                          const std::vector<git_oid>& known);

}  // namespace morvik::network
