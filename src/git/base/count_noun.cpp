// Counted nouns.
#include "git/base/count_noun.hpp"

#include <fmt/format.h>

namespace morvik::git {

// Appends a bare "s", so the noun must form its plural that way: 2 and "commit" give "2 commits".
std::string count_noun(std::size_t count, const std::string& noun) {
    if (count == 1) return fmt::format("1 {}", noun);
    return fmt::format("{} {}s", count, noun);
}

}  // namespace morvik::git
