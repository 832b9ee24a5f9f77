// Where the time of a log page goes: the same steps as the page, each timed on its own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace morvik::bench {

struct LogPhases {
    // In order: opening the repository and reading the start points, opening the commit-graph,
    // sorting the history (what a first page pays, and what the cached history saves every later
    // page), the lanes of the skipped commits, the look-ups and lanes of the page's rows, and the
    // JSON reply; then the whole page as log_page computes it with the history cached, for comparison.
    std::vector<std::pair<std::string, double>> milliseconds;
};

Result<LogPhases> measure_log_phases(const std::string& path, std::uint64_t skip, std::uint64_t limit);

}  // namespace morvik::bench
