// Counting the commits of a revision walk, up to a cap, so a long history costs no more than that.
#pragma once

#include <git2.h>

#include <cstdint>

namespace morvik::git {

// Steps through the walk at most `cap` times, stopping early when it ends; a step that fails
// still counts.
std::uint64_t count_walk_steps(git_revwalk* walk, std::uint64_t cap);

}  // namespace morvik::git
