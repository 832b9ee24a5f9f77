// The commits a benchmark reads in a generated history: main's tip, its newest merge, and an
// old commit of its first-parent line.
#pragma once

#include <optional>
#include <string>

#include "core/result.hpp"

namespace morvik::bench {

struct Landmarks {
    std::string head;                  // main's tip
    std::optional<std::string> merge;  // the newest merge on main's first-parent line, if any
    std::string old;                   // 90% of the way down main's first-parent line
};

Result<Landmarks> find_landmarks(const std::string& path);

}  // namespace morvik::bench
