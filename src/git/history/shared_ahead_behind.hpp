// Ahead and behind of many pairs of commits in one call, on commit nodes read once for all of
// them: each pair replays git_graph_ahead_behind step by step (its painting of both sides in
// libgit2's heap order by level, then time, and its count in time order), so the answers are
// libgit2's, skewed clocks and equal times included, without a libgit2 walk and its object reads
// per pair.
#pragma once

#include <git2.h>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "git/cache/answer_cache.hpp"
#include "git/commits/ahead_behind.hpp"
#include "git/commits/commit_nodes.hpp"

namespace morvik::git {

class SharedAheadBehind {
public:
    // `cached`: answers cached between calls, to read before replaying and to add to; none keeps nothing.
    explicit SharedAheadBehind(CommitNodes& nodes, const AnswerCache* cached = nullptr)
        : nodes_(nodes), cached_(cached) {}

    // As ahead_behind(repo, local, upstream): none when a commit on the way cannot be read.
    std::optional<AheadBehind> between(const git_oid& local, const git_oid& upstream);

    CommitNodes& nodes() { return nodes_; }
    const AnswerCache* cached() const { return cached_; }

private:
    bool mark_parents(std::uint32_t one, std::uint32_t two);
    AheadBehind count(std::uint32_t one, std::uint32_t two);
    void touch(std::uint32_t node);
    void reset();

    CommitNodes& nodes_;
    const AnswerCache* cached_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::optional<AheadBehind>> answered_;
    // Per node, for one pair at a time; `touched_` lists the nodes to clear after it.
    std::vector<std::uint8_t> flags_;
    std::vector<std::uint32_t> queued_;  // times the node stands in the painting heap
    std::vector<std::uint32_t> roots_;   // times the node stands in the list of roots met
    std::vector<std::uint32_t> touched_;
};

}  // namespace morvik::git
