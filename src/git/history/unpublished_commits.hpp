// One exploration of the history for every branch at once: which commits of the local branches no
// remote-tracking branch holds. It walks from all tips together, newest commit first, and stops
// once everything still to visit is held by a remote, so it costs the branches' unpublished work
// and its edge, not one walk per branch each hiding every remote commit. The same serves for the
// commits of many branches not in one base branch (the base as the only "remote" tip).
#pragma once

#include <git2.h>

#include <cstdint>
#include <span>
#include <vector>

#include "git/commits/commit_nodes.hpp"

namespace morvik::git {

class UnpublishedCommits {
public:
    // Explores from `local_tips` and `remote_tips` on `nodes`, which must outlive the answer. A
    // commit that cannot be read counts as a root.
    static UnpublishedCommits explore(CommitNodes& nodes, std::span<const git_oid> local_tips,
                                      std::span<const git_oid> remote_tips);

    // The commits reachable from `tip` and from no remote tip, counted up to `cap`, as a revision
    // walk from the tip with every remote tip hidden counts them. `tip` must be a local tip.
    std::uint64_t count_from(const git_oid& tip, std::uint64_t cap);

    // Whether a remote tip is the local tip `tip` or has it in its history.
    bool is_published(const git_oid& tip);

private:
    explicit UnpublishedCommits(CommitNodes& nodes) : nodes_(&nodes) {}
    void grow();
    void explore_from(std::span<const std::uint32_t> starts);

    CommitNodes* nodes_;
    // Per node of `nodes_`.
    // Bytes rather than bits: the exploration tests and sets them for every commit it meets.
    std::vector<std::uint8_t> published_;
    std::vector<std::uint8_t> explored_;  // its parents were queued
    std::vector<std::uint32_t> stamps_;
    std::uint32_t stamp_ = 0;
};

}  // namespace morvik::git
