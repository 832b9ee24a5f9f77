// Which remote-tracking tips hold each of some asked commits (the tip is the commit or descends
// from it), from one exploration from all remote tips together instead of a descendant query per
// pair. Each commit carries two sets: the remote tips that reach it, and the asked commits it is
// the ancestor of. Reach spreads to the parents only from a commit that is not an ancestor of every
// asked commit (below such a commit no asked commit can be found), and with the commit-graph's
// levels nothing below the lowest asked commit's level is visited. The answers are exact
// reachability, as git_graph_descendant_of's, whatever the clocks say.
#pragma once

#include <git2.h>

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "git/commits/commit_nodes.hpp"

namespace morvik::git {

class RemoteHolders {
public:
    // Explores on `nodes`. A commit that cannot be read counts as a root.
    static RemoteHolders explore(CommitNodes& nodes, std::span<const git_oid> asked,
                                 std::span<const git_oid> remote_tips);

    // Whether remote tip `remote` (its index in `remote_tips`) is the asked commit `asked` or
    // descends from it. `asked` must be one of the asked commits.
    bool holds(const git_oid& asked, std::size_t remote) const;
    // The remote tips that hold `asked`, one bit per tip in `remote_tips`' order (bit i of word i / 64).
    std::vector<std::uint64_t> holders_of(const git_oid& asked) const;

private:
    std::size_t remote_words_ = 0;
    // The remote tips that reach each asked commit, by its id.
    std::unordered_map<git_oid, std::vector<std::uint64_t>, OidHash, OidEqual> reached_by_;
};

}  // namespace morvik::git
