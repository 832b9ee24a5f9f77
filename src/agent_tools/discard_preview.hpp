// The file list an agent's discard shows the user before anything goes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "git/work_tree/working_changes.hpp"

namespace morvik::agent_tools {

struct ChangePair {
    std::string path;
    std::string status;  // the status text: "added", "modified", …
};

// The staged and unstaged changes, one per path (the status that sorts first), in path order;
// with `requested`, only the paths named exactly (none when the list is empty).
std::vector<ChangePair> discard_candidates(const git::WorkingChanges& changes,
                                           const std::optional<std::vector<std::string>>& requested);

// The first 20 paths, a new file marked " (new: deleted)", then "\n…and {n} more" for the rest.
std::string discard_preview_text(const std::vector<ChangePair>& candidates);

// The first 20 lines joined by line feeds, then "\n…and {n} more" for the rest.
std::string first_lines_text(const std::vector<std::string>& lines);

}  // namespace morvik::agent_tools
