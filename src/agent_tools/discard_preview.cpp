// The discard confirmation's list of files.
#include "agent_tools/discard_preview.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "agent_tools/tool_values.hpp"

namespace morvik::agent_tools {
namespace {

// Turns a set of working changes into the short text that is shown before a discard.
// discard_candidates flattens staged and unstaged changes into path and status pairs, keeps one
// per path and narrows them to the requested paths; discard_preview_text makes a line of each
// pair, and first_lines_text cuts the lines to this limit.
constexpr std::size_t shown_lines = 20;

void add_pairs(std::vector<ChangePair>& pairs, const std::vector<git::FileChange>& files) {
    for (const auto& file : files) pairs.push_back({file.path, value_of(file.status).get<std::string>()});
}

// Searches inside the status text, so a longer status that contains either word counts as new too.
bool is_new(const ChangePair& pair) {
    return pair.status.find("added") != std::string::npos ||
           pair.status.find("untracked") != std::string::npos;
}

}  // namespace

std::vector<ChangePair> discard_candidates(const git::WorkingChanges& changes,
                                           const std::optional<std::vector<std::string>>& requested) {
    std::vector<ChangePair> pairs;
    add_pairs(pairs, changes.staged);
    add_pairs(pairs, changes.unstaged);
    std::ranges::sort(pairs, [](const auto& a, const auto& b) {
        return std::tie(a.path, a.status) < std::tie(b.path, b.status);
    });
    // unique drops only neighbouring repeats, so the sort has to come first. A path staged as
    // "added" and unstaged as "modified" keeps "added", which sorts first, and is therefore still
    // marked as deleted.
    auto repeated = std::ranges::unique(pairs, [](const auto& a, const auto& b) { return a.path == b.path; });
    pairs.erase(repeated.begin(), repeated.end());
    if (requested)
        std::erase_if(pairs, [&](const auto& pair) {
            return std::ranges::find(*requested, pair.path) == requested->end();
        });
    return pairs;
}

std::string discard_preview_text(const std::vector<ChangePair>& candidates) {
    std::vector<std::string> lines;
    for (const auto& candidate : candidates)
        lines.push_back(candidate.path + (is_new(candidate) ? " (new: deleted)" : ""));
    return first_lines_text(lines);
}

std::string first_lines_text(const std::vector<std::string>& lines) {
    const std::size_t shown = std::min(lines.size(), shown_lines);
    std::string text = fmt::format("{}", fmt::join(lines.begin(), lines.begin() + shown, "\n"));
    // 23 lines give 20 and "…and 3 more"; exactly 20 give no tail.
    if (lines.size() > shown_lines) text += fmt::format("\n\u2026and {} more", lines.size() - shown_lines);
    return text;
}

}  // namespace morvik::agent_tools
