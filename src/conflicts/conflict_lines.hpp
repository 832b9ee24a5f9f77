// Lines of a conflicted file's versions: text without line endings, and back to text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvik::conflicts {

using Lines = std::vector<std::string>;

// Cut after each line feed; a last piece without one is kept when not empty. Each line loses its
// line feed and then every carriage return at its end.
Lines text_lines(std::string_view text);

// Each line followed by one line feed; the empty text for no lines.
std::string join_lines(const Lines& lines);

}  // namespace morvik::conflicts
