// How far a branch and its upstream are apart.
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>

namespace morvik::git {

struct AheadBehind {
    std::uint64_t ahead = 0;   // commits on the local side not on the upstream side
    std::uint64_t behind = 0;  // commits on the upstream side not on the local side
};

// git_graph_ahead_behind of the two commits; none when libgit2 fails.
std::optional<AheadBehind> ahead_behind(git_repository* repo, const git_oid& local, const git_oid& upstream);

}  // namespace morvik::git
