// Capped walk counts.
#include "git/capped_walk.hpp"

namespace morvik::git {

// The cap is tested before each step, so a cap of 0 returns 0 without advancing the walk.
std::uint64_t count_walk_steps(git_revwalk* walk, std::uint64_t cap) {
    std::uint64_t count = 0;
    git_oid id;
    while (count < cap && git_revwalk_next(&id, walk) != GIT_ITEROVER) ++count;
    git_error_clear();
    return count;
}

}  // namespace morvik::git
