// A generated work tree for the status benchmarks: many committed files, a few changes on top.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace morvik::bench {

struct WorkTreeShape {
    std::uint64_t files = 100'000;  // committed files, 100 to a folder
    std::uint64_t changes = 100;    // 60 in 100 of them modified, the rest new untracked files
};

// The work tree under `root`, made on the first call and kept (the changes included); answers
// its folder, or the empty path when git failed.
std::filesystem::path ensure_work_tree(const std::filesystem::path& root, WorkTreeShape shape);

}  // namespace morvik::bench
