// Large generated histories for the benchmarks: made once through git fast-import and kept under
// the build folder, each in three forms (no commit-graph, git's default graph, a version-1 graph).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace morvik::bench {

enum class Shape {
    Linear,   // one line of commits on main
    Branchy,  // main with 40 feature branches at a time, each merged back after 3 to 80 commits
    // main with 5,000 branches forked along it and 5,000 tags; four in five branches pushed to
    // origin and tracked, some of them one commit ahead or behind
    ManyBranches,
};

enum class GraphForm { None, Default, Version1 };

std::string shape_name(Shape shape);
std::string graph_form_name(GraphForm form);

struct BenchRepo {
    Shape shape;
    std::uint64_t commits;
    GraphForm graph;
    std::filesystem::path path;  // a bare repository
};

// The repository of this shape and size in this form under `folder`, generated (or derived from
// the generated one by hard links) when it is not there yet. Throws when git fails.
BenchRepo ensure_bench_repo(const std::filesystem::path& folder, Shape shape, std::uint64_t commits,
                            GraphForm graph);

}  // namespace morvik::bench
