// git's wildmatch in its path form, for the patterns of conditional includes: "*" and "?" stop at
// "/", "**" between slashes (or at either end) crosses them, "[...]" is a set, "\" quotes.
#pragma once

#include <string_view>

namespace morvik::git {

enum class WildCase { Sensitive, Folded };

// True when `pattern` matches the whole of `text`.
bool wildmatch(std::string_view pattern, std::string_view text, WildCase letters = WildCase::Sensitive);

}  // namespace morvik::git
