// The history that can descend from one commit: every commit reachable from a set of tips that is
// neither the commit nor one of its ancestors, read in one walk. Within it, descent from the
// commit and first-parent lines are answered from parents looked up on demand and kept, so many
// tips cost one walk and the look-ups along the paths that decide.
#pragma once

#include <git2.h>

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/result.hpp"
#include "git/graph_lanes.hpp"

namespace morvik::git {

class CommitDescendants {
public:
    // One walk from the tips with the commit and its ancestors hidden. The repository must stay
    // open while this is used. Error: libgit2's text.
    static Result<CommitDescendants> read(git_repository* repo, std::span<const git_oid> tips, const git_oid& commit);

    // Whether the id is in the part read and has the commit in its history. Error: libgit2's text.
    Result<bool> descends(const git_oid& id);
    // The first-parent line from a commit of the part, newest first, up to where it leaves the
    // part (at the commit or one of its ancestors, or at a root). Error: libgit2's text.
    Result<std::vector<git_oid>> first_parent_line(const git_oid& id);

private:
    static constexpr std::uint32_t the_commit = UINT32_MAX;  // a parent that is the commit
    static constexpr std::uint32_t older = UINT32_MAX - 1;   // a parent that is an ancestor of it
    static constexpr std::uint32_t not_read = UINT32_MAX;
    enum class Descent : std::uint8_t { Unknown, Yes, No };

    // Node i's parents (node indices, the_commit or older), looked up the first time.
    Result<std::span<const std::uint32_t>> parents_of(std::uint32_t node);
    Result<bool> descends_at(std::uint32_t node);

    git_repository* repo_ = nullptr;
    git_oid commit_{};
    std::vector<git_oid> ids_;
    std::unordered_map<git_oid, std::uint32_t, OidHash, OidEqual> index_;
    std::vector<std::uint32_t> parents_begin_;  // into parents_, or not_read
    std::vector<std::uint32_t> parent_count_;
    std::vector<std::uint32_t> parents_;
    std::vector<Descent> descent_;
};

}  // namespace morvik::git
