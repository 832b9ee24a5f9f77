// Capped walk counts.
#include "git/history/capped_walk.hpp"

namespace morvik::git {

std::uint64_t count_walk_steps(git_revwalk* walk, std::uint64_t cap) {
    std::uint64_t count = 0;
    git_oid id;
    while (count < cap && git_revwalk_next(&id, walk) != GIT_ITEROVER) ++count;
    // A failed step leaves its error set; the count does not report it, so it is dropped here.
    git_error_clear();
    return count;
}

// A new round number makes the marks of earlier tips stale without clearing them.
std::optional<std::uint64_t> CappedReach::count(const git_oid& tip, std::uint64_t cap) {
    ++round_;
    std::uint64_t counted = 0;
    auto meet = [&](std::uint32_t n) {
        if (n >= marks_.size()) marks_.resize(std::max<std::size_t>(nodes_->size(), 2 * marks_.size()), 0);
        if (marks_[n] == round_) return;
        // Marked when pushed, not when popped: for a merge whose two parents share one root
        // parent, the root is pushed once and the count is 4.
        marks_[n] = round_;
        stack_.push_back(n);
    };
    // A count stopped by its cap leaves nodes behind on the stack.
    stack_.clear();
    meet(nodes_->node_of(tip));
    while (!stack_.empty() && counted < cap) {
        std::uint32_t n = stack_.back();
        stack_.pop_back();
        if (!nodes_->read(n)) return std::nullopt;
        ++counted;
        // Copied: meeting a parent may add nodes and move the parents' storage.
        auto parents = nodes_->parents(n);
        parents_.assign(parents.begin(), parents.end());
        for (std::uint32_t p : parents_) meet(p);
    }
    return counted;
}

}  // namespace morvik::git
