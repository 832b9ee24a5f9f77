// Cutting versions into lines and joining lines back.
#include "conflicts/conflict_lines.hpp"

namespace morvik::conflicts {

Lines text_lines(std::string_view text) {
    Lines lines;
    while (!text.empty()) {
        auto feed = text.find('\n');
        auto piece = text.substr(0, feed);
        // When no feed is left, find gives npos and the piece is the whole rest. The separate case
        // is needed because npos + 1 wraps to 0, which would cut the same text for ever.
        text = feed == std::string_view::npos ? std::string_view{} : text.substr(feed + 1);
        while (piece.ends_with('\r')) piece.remove_suffix(1);
        lines.emplace_back(piece);
    }
    return lines;
}

std::string join_lines(const Lines& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace morvik::conflicts
