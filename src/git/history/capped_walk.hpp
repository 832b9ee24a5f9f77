// Counting the commits of a revision walk, up to a cap, so a long history costs no more than that.
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "git/commits/commit_nodes.hpp"

namespace morvik::git {

// Steps through the walk at most `cap` times, stopping early when it ends; a step that fails
// still counts.
std::uint64_t count_walk_steps(git_revwalk* walk, std::uint64_t cap);

// The count of a walk from a tip that hides nothing, on commit nodes shared by many tips: each
// tip visits at most `cap` commits, read once for all of them.
class CappedReach {
public:
    explicit CappedReach(CommitNodes& nodes) : nodes_(&nodes) {}

    // The commits reachable from `tip`, itself included, counted up to `cap`; none when one met
    // on the way cannot be read (the walk would then fail where this cannot say how).
    std::optional<std::uint64_t> count(const git_oid& tip, std::uint64_t cap);

private:
    CommitNodes* nodes_;
    std::vector<std::uint32_t> marks_;  // per node: the round that met it
    std::uint32_t round_ = 0;
    std::vector<std::uint32_t> stack_;
    std::vector<std::uint32_t> parents_;
};

}  // namespace morvik::git
