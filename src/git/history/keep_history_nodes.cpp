// One pass over the whole history, depth first from every reference's commit.
#include "git/history/keep_history_nodes.hpp"

#include <algorithm>
#include <vector>

#include "git/commits/commit_nodes.hpp"
#include "git/commits/commit_node_cache.hpp"
#include "git/references/reference_iteration.hpp"

namespace morvik::git {

void keep_history_nodes(git_repository* repo) {
    if (!may_cache_commit_nodes(repo)) return;
    CommitNodes nodes(repo);
    CommitPeeler peeler(repo);
    std::vector<std::uint32_t> stack;
    auto listed = for_each_reference(repo, [&](git_reference* ref) -> Status {
        // Two references on one commit push its node twice; the second is skipped when popped.
        if (auto commit = peeler.commit_of(ref)) stack.push_back(nodes.node_of(*commit));
        return {};
    });
    if (!listed) return;
    std::vector<bool> met;
    std::vector<std::uint32_t> parents;
    while (!stack.empty()) {
        std::uint32_t node = stack.back();
        stack.pop_back();
        // Nodes are numbered as they are met, so one may lie past the end of `met`. Doubling keeps
        // regrowth rare: with 1000 flags and 1001 nodes it grows to 2000.
        if (node >= met.size()) met.resize(std::max<std::size_t>(nodes.size(), 2 * met.size()), false);
        if (met[node]) continue;
        met[node] = true;
        if (!nodes.read(node)) continue;
        // Copied: meeting a parent may add nodes and move the parents' storage.
        auto listed_parents = nodes.parents(node);
        parents.assign(listed_parents.begin(), listed_parents.end());
        // Pushed last to first, so that the first parent is popped next: of parents 5 and 9, 9
        // goes in before 5.
        for (auto parent = parents.rbegin(); parent != parents.rend(); ++parent) stack.push_back(*parent);
    }
    // Reached only when the references were listed without error.
    std::move(nodes).keep_read_commits();
}

}  // namespace morvik::git
