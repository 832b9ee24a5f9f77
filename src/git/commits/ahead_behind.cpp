// How far a branch and its upstream are apart.
#include "git/commits/ahead_behind.hpp"

namespace morvik::git {

std::optional<AheadBehind> ahead_behind(git_repository* repo, const git_oid& local, const git_oid& upstream) {
    std::size_t ahead = 0;
    std::size_t behind = 0;
    if (git_graph_ahead_behind(&ahead, &behind, repo, &local, &upstream) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return AheadBehind{ahead, behind};
}

}  // namespace morvik::git
