// Whether commits an answer was worked out from are still there: an answer cached for a commit a
// prune has since deleted is not what a fresh reading gives.
#pragma once

#include <git2.h>

#include <span>

#include "git/commits/commit_graph.hpp"

namespace morvik::git {

// Every id is held by the commit-graph (which a fresh reading trusts as well) or by the object
// database of `repo`; false when the database cannot be opened.
bool commits_present(git_repository* repo, const CommitGraph* graph, std::span<const git_oid> ids);

}  // namespace morvik::git
