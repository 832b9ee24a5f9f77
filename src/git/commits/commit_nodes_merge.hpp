// A new cached nodes table from the one read before and the commits one call read besides, with
// every read commit's level worked out where its whole history is known.
#pragma once

#include <git2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "git/commits/commit_nodes_file.hpp"

namespace morvik::git {

// Commits read in one call, each with its parents' ids and the parents' levels where known
// (from the commit-graph), else 0.
struct ReadCommits {
    std::vector<git_oid> ids;
    std::vector<std::int64_t> times;
    std::vector<std::uint32_t> parent_starts{0};
    std::vector<git_oid> parents;
    std::vector<std::uint32_t> parent_levels;
};

// `earlier` may be null. The packs are those of `earlier` and `packs`, without repeats.
CommitNodesTable merge_commit_nodes(const CommitNodesTable* earlier, const ReadCommits& read,
                                    const std::string& common, const std::vector<std::string>& packs);

}  // namespace morvik::git
