// A new cached nodes table from the one read before and the commits one call read besides, with
// every read commit's level worked out where its whole history is known.
#pragma once

#include <git2.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "git/commits/commit_nodes_file.hpp"

namespace morvik::git {

// The commits one call met, by the caller's own node numbers, read where the caller holds them:
// a history of millions of commits is not copied to be merged.
class ReadCommits {
public:
    virtual ~ReadCommits() = default;
    virtual std::uint32_t node_count() const = 0;
    // Read this call from what the file is to cache (the pack files).
    virtual bool is_read(std::uint32_t node) const = 0;
    virtual const git_oid& id(std::uint32_t node) const = 0;
    virtual std::int64_t time(std::uint32_t node) const = 0;
    virtual std::span<const std::uint32_t> parents(std::uint32_t node) const = 0;
    // The commit's level where the commit-graph gives it, else 0.
    virtual std::uint32_t known_level(std::uint32_t node) const = 0;
};

// `earlier` may be null. The packs are those of `earlier` and `packs`, without repeats.
CommitNodesTable merge_commit_nodes(const CommitNodesView* earlier, const ReadCommits& read,
                                    const std::string& common, const std::vector<std::string>& packs);

}  // namespace morvik::git
