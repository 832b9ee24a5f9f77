// Wording an align run's messages and failures.
#include "submodules/align_texts.hpp"

#include <fmt/format.h>

#include "core/unicode_text.hpp"
#include "equiv/shell_quote.hpp"

namespace morvik::submodules {

// Turns the plan's message into commit parts and builds the texts a run reports: failures and
// replayable command lines. The functions work on strings alone and keep no state, so they can be
// called in any order.
MessageParts split_align_message(const std::string& message) {
    const std::string text = trim(message);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The <= makes an empty text still give one empty line, so lines.front() below exists.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    MessageParts parts{trim(lines.front()), {}};
    std::string rest;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (i > 1) rest += '\n';
        rest += lines[i];
    }
    // "Fix\r\n\r\nBody" gives the lines "Fix", "" and "Body"; the rest is "\nBody", and trimming
    // drops the blank line, leaving "Body".
    parts.description = trim(rest);
    return parts;
}

std::string align_failure_text(const std::string& text, const std::vector<std::string>& done) {
    if (done.empty()) return fmt::format("{}. Nothing was changed.", text);
    return fmt::format("{}. Done before it: {}. The repository itself wasn't committed.", text,
                       fmt::join(done, "; "));
}

std::string align_item_failure_text(const std::string& path, const std::string& error) {
    return fmt::format("{}: {}", path, error);
}

std::string scope_command_to_submodule(const std::string& line, const std::string& path,
                                       const std::string& ssh_prefix) {
    // The search starts after the prefix, so a "git " inside the prefix is not taken for the
    // command.
    const std::size_t from = !ssh_prefix.empty() && line.starts_with(ssh_prefix) ? ssh_prefix.size() : 0;
    const std::size_t at = line.find("git ", from);
    if (at == std::string::npos) return line;
    return line.substr(0, at) + "git -C " + equiv::shell_quote(path) + " " + line.substr(at + 4);
}

std::string short_id(const std::string& id) {
    return id.substr(0, 7);
}

}  // namespace morvik::submodules
