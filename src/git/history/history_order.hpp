// The order of a repository's history as libgit2's TOPOLOGICAL|TIME walk gives it, computed from
// the commit-graph's arrays where the graph holds the commits and from the objects where it does
// not, so that no commit is parsed for ordering that the graph describes.
#pragma once

#include <git2.h>

#include <cstdint>
#include <span>
#include <vector>

#include "core/result.hpp"
#include "git/commits/commit_graph.hpp"
#include "git/commits/shallow_commits.hpp"

namespace morvik::git {

// Every commit reachable from the start points, newest first in walk order, with its parents.
struct HistoryOrder {
    std::vector<git_oid> ids;
    std::vector<std::uint32_t> parent_starts{0};  // ids.size() + 1 offsets into `parents`
    std::vector<std::uint32_t> parents;           // as indices into `ids`, in parent order
    std::vector<std::int64_t> times;              // committer times, which the order was sorted by

    std::span<const std::uint32_t> parents_of(std::uint32_t index) const {
        return {parents.data() + parent_starts[index], parents.data() + parent_starts[index + 1]};
    }
};

// The walk that pushing `pushes` in this order onto a libgit2 walk sorted GIT_SORT_TOPOLOGICAL |
// GIT_SORT_TIME gives, commit for commit. The commits of `shallow` count as having no parents.
// `graph` may be null. `known`, when given, is an earlier order of the same repository with the
// same shallow list: commits it holds are taken from it instead of their objects (a commit's
// parents and time never change). Errors: those of reading a commit object neither describes.
Result<HistoryOrder> sort_history(git_repository* repo, std::span<const git_oid> pushes,
                                  const CommitGraph* graph, const ShallowCommits& shallow,
                                  const HistoryOrder* known = nullptr);

}  // namespace morvik::git
