// Where the time of a log page goes: the same steps as the page, each timed on its own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace morvik::bench {

struct LogPhases {
    // In order: opening and pushing the start points, the walk's first commit (libgit2 sorts the
    // whole history first), the rest of the walk, the parents of the skipped commits (commit-graph
    // or look-ups), the look-ups of the page's rows, lane assignment, and the JSON reply of the
    // page; then the whole page as log_page computes it, for comparison.
    std::vector<std::pair<std::string, double>> milliseconds;
};

Result<LogPhases> measure_log_phases(const std::string& path, std::uint64_t skip, std::uint64_t limit);

}  // namespace morvik::bench
