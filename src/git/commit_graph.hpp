// A repository's commit-graph files as a quick source of commit parents: git writes them beside
// the objects (objects/info/commit-graph, or a chain of split files under
// objects/info/commit-graphs/), and reading parents there costs no object look-up.
#pragma once

#include <git2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace morvik::git {

class CommitGraph {
public:
    // The repository's graph, or none when it has none or it cannot be read as a whole (a
    // damaged or foreign file is left to the object look-ups). Both generation versions serve.
    static std::optional<CommitGraph> open(git_repository* repo);

    // The commit's parents in order, or false when the graph does not hold the commit (newer
    // than the graph, or an entry that does not read sound).
    bool parents(const git_oid& commit, std::vector<git_oid>& out) const;

    // The commit's topological level (1 for a root, above all its parents' otherwise), or none
    // when the graph does not hold the commit or left its level uncomputed or capped.
    std::optional<std::uint32_t> generation(const git_oid& commit) const;

    struct Layer;
    CommitGraph(CommitGraph&&) noexcept;
    CommitGraph& operator=(CommitGraph&&) noexcept;
    ~CommitGraph();

private:
    CommitGraph() = default;
    const git_oid* oid_at(std::uint32_t position) const;
    std::vector<std::unique_ptr<Layer>> layers_;  // base first
};

}  // namespace morvik::git
