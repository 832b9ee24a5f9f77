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
    // main with 30 branches forked from its last 500 commits, 50 remote-only branches there too,
    // and 100 tags along main, four in five branches pushed and tracked as in ManyBranches: a
    // repository in everyday use
    Typical,
    // main tracking origin/main, and branches made from origin/main that track it, each one commit
    // ahead and pushed under its own name (feature ⟶ origin/feature), which then holds its work
    PushedFeatures,
    // a `git clone` of a server whose main has release branches forking near its root (six, of 20
    // commits each) and 129 topic branches on its last 2,000 commits: one local branch equal to
    // origin/main, 136 remote-only branches; a work folder, not a bare repository
    FreshClone,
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
// the generated one by hard links) when it is not there yet. `branches` is the number of pushed
// features of PushedFeatures. Throws when git fails.
BenchRepo ensure_bench_repo(const std::filesystem::path& folder, Shape shape, std::uint64_t commits,
                            GraphForm graph, std::uint32_t branches = 0);

}  // namespace morvik::bench
