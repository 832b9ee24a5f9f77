// One exploration of the history for every branch at once: which commits of the local branches no
// remote-tracking branch holds. It walks from all tips together, newest commit first, and stops
// once everything still to visit is held by a remote, so it costs the branches' unpublished work
// and its edge, not one walk per branch each hiding every remote commit.
#pragma once

#include <git2.h>

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "git/graph_lanes.hpp"

namespace morvik::git {

class UnpublishedCommits {
public:
    // Explores from `local_tips` and `remote_tips`. A commit that cannot be read counts as a root.
    static UnpublishedCommits explore(git_repository* repo, std::span<const git_oid> local_tips,
                                      std::span<const git_oid> remote_tips);

    // The commits reachable from `tip` and from no remote tip, counted up to `cap`, as a revision
    // walk from the tip with every remote tip hidden counts them. `tip` must be a local tip.
    std::uint64_t count_from(const git_oid& tip, std::uint64_t cap);

    // Whether a remote tip is the local tip `tip` or has it in its history.
    bool is_published(const git_oid& tip) const;

private:
    struct Node {
        std::int64_t time = 0;
        bool published = false;
        bool explored = false;  // its parents are known
        std::uint32_t stamp = 0;
        std::vector<std::uint32_t> parents;
    };
    std::uint32_t node_of(const git_oid& id, std::int64_t time);
    void explore_from(git_repository* repo);

    std::unordered_map<git_oid, std::uint32_t, OidHash, OidEqual> index_;
    std::vector<git_oid> ids_;
    std::vector<Node> nodes_;
    std::uint32_t stamp_ = 0;
};

}  // namespace morvik::git
