// The history that can descend from one commit, explored from a set of tips. It answers whether a
// commit descends from the commit, and where a first-parent line meets the commit or its
// ancestry, for any number of tips at the cost of one exploration, with parents read on demand
// (from the commit-graph when it holds them, else by look-up) and cached.
//
// With a commit-graph that gives the commit its topological level, levels bound the search: a
// commit at or below the commit's level cannot descend from it, and its ancestors are found by
// walking down from it no further than needed. Without one, a libgit2 walk from the tips with the
// commit hidden first reads everything that is neither the commit nor one of its ancestors.
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>
#include <queue>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "git/commits/commit_graph.hpp"
#include "git/commits/graph_lanes.hpp"

namespace morvik::git {

class CommitDescendants {
public:
    // The repository must stay open while this is used. Error: libgit2's text.
    static Result<CommitDescendants> read(git_repository* repo, std::span<const git_oid> tips,
                                          const git_oid& commit);

    // Whether the id has the commit in its history (the commit itself does not). Error: libgit2's text.
    Result<bool> descends(const git_oid& id);
    // Two commits of the first-parent line from a tip that descends, the line running newest
    // first down to where it meets the commit or one of its ancestors (or a root), neither of
    // those in it: its oldest commit, and the oldest one that descends from the commit (a first-
    // parent child of a descendant descends too, so descendants are the line's newest part).
    struct LineEnds {
        git_oid oldest;
        git_oid oldest_descendant;
        bool oldest_is_child = false;  // the oldest commit's first parent is the commit itself
    };
    // Lines of many tips share their lower parts, each part settled once. Errors: "the
    // first-parent walk came back empty" for a tip whose line is empty (the commit itself or an
    // ancestor of it), libgit2's text.
    Result<LineEnds> line_ends(const git_oid& tip);

private:
    enum class Descent : std::uint8_t { Unknown, Yes, No };
    static constexpr std::uint32_t the_commit = 0;  // node 0
    static constexpr std::uint32_t no_level = 0;

    std::uint32_t node_of(const git_oid& id);
    // The node's parents; the span holds until parents of another node are read.
    Result<std::span<const std::uint32_t>> parents_of(std::uint32_t node);
    Result<bool> descends_at(std::uint32_t node);
    // Whether a node may descend: in the walked part, or above the commit's level.
    bool may_descend(std::uint32_t node) const;
    Result<bool> is_ancestor(std::uint32_t node);
    // The node's first parent when the line goes on through it, else none.
    Result<std::optional<std::uint32_t>> line_next(std::uint32_t node);
    Status read_walked_part();

    git_repository* repo_ = nullptr;
    std::vector<git_oid> tips_;
    std::optional<CommitGraph> graph_;
    std::uint32_t commit_level_ = no_level;  // no_level: levels are not used
    std::optional<std::unordered_set<git_oid, OidHash, OidEqual>> walked_;

    std::vector<git_oid> ids_;
    std::unordered_map<git_oid, std::uint32_t, OidHash, OidEqual> index_;
    std::vector<std::uint32_t> level_;          // no_level when unknown
    std::vector<std::uint32_t> parents_begin_;  // into parents_; UINT32_MAX until read
    std::vector<std::uint32_t> parent_count_;
    std::vector<std::uint32_t> parents_;
    std::vector<Descent> descent_;
    std::vector<bool> ancestor_;  // found among the commit's ancestors (levels only)
    // Settled first-parent lines, by node: the line's oldest commit and its oldest descendant
    // (unsettled when UINT32_MAX).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> line_ends_;
    // The commit's ancestors not expanded yet, highest level first.
    std::priority_queue<std::pair<std::uint32_t, std::uint32_t>> frontier_;
};

}  // namespace morvik::git
