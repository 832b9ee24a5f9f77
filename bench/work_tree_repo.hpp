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

// A clean work tree of `files` files on main, and a branch `wide` one commit ahead that changes
// `changed` of them (evenly spread): what a reset or a checkout of many files writes.
struct WideBranch {
    std::filesystem::path folder;  // empty when git failed
    std::string main_id;
    std::string wide_id;
};

WideBranch ensure_wide_branch(const std::filesystem::path& root, std::uint64_t files, std::uint64_t changed);

}  // namespace morvik::bench
