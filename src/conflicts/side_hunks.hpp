// The changes of one side against the base, as ranges of base lines and their replacements.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "conflicts/conflict_lines.hpp"
#include "core/result.hpp"

namespace morvik::conflicts {

struct SideHunk {
    std::size_t start = 0;  // first base line replaced; for an insertion the line it goes before
    std::size_t end = 0;    // one past the last base line replaced
    Lines lines;            // the side's lines in their place
};

// libgit2's line diff of the two texts without context, every content taken as text; line
// endings count. Error: the library's message.
Result<std::vector<SideHunk>> side_hunks(std::string_view old_text, std::string_view new_text);

// The base lines of [start, end) with the hunks (all inside that range, in order) applied.
Lines apply_hunks(const Lines& base, std::size_t start, std::size_t end, const std::vector<SideHunk>& hunks);

}  // namespace morvik::conflicts
