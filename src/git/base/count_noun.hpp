// Counted nouns in the texts of merges, stashes, pulls and pushes.
#pragma once

#include <cstddef>
#include <string>

namespace morvik::git {

// "1 {noun}" for one, else "{count} {noun}s" (zero takes the plural).
std::string count_noun(std::size_t count, const std::string& noun);

}  // namespace morvik::git
