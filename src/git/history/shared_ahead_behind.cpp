// The replay of libgit2 1.5.1's graph.c: mark_parents paints the commits reachable from each side
// until only commits reachable from both (stale) remain queued, then ahead_behind counts the
// commits painted by one side only.
#include "git/history/shared_ahead_behind.hpp"

#include "git/base/libgit2_heap.hpp"

namespace morvik::git {
namespace {

// Answers how far two commits have diverged. between looks in its own map first, then in the
// optional cache, and only then replays two walks: mark_parents paints flags on the nodes and
// count reads them. Both walks share per-node arrays, so count must follow mark_parents for the
// same pair, and reset must follow count before the next pair starts.
constexpr std::uint8_t parent1 = 1;
constexpr std::uint8_t parent2 = 2;
constexpr std::uint8_t result = 4;
constexpr std::uint8_t stale = 8;

}  // namespace

// Must run before a node's flags or counters change: the node is listed for reset only while all
// three are still zero. The arrays grow here because reading parents adds nodes during a walk.
void SharedAheadBehind::touch(std::uint32_t node) {
    if (node >= flags_.size()) {
        flags_.resize(nodes_.size(), 0);
        queued_.resize(nodes_.size(), 0);
        roots_.resize(nodes_.size(), 0);
    }
    if (flags_[node] == 0 && queued_[node] == 0 && roots_[node] == 0) touched_.push_back(node);
}

void SharedAheadBehind::reset() {
    for (std::uint32_t node : touched_) flags_[node] = queued_[node] = roots_[node] = 0;
    touched_.clear();
}

// git_commit_list_generation_cmp: by level when both have one (equal levels tie), else by time.
bool SharedAheadBehind::mark_parents(std::uint32_t one, std::uint32_t two) {
    const CommitNodes& nodes = nodes_;
    auto heap = Libgit2Heap([&nodes](std::uint32_t a, std::uint32_t b) {
        std::uint32_t ga = nodes.generation(a), gb = nodes.generation(b);
        if (ga == 0 || gb == 0) return libgit2_time_compare(nodes.time(a), nodes.time(b));
        return ga < gb ? 1 : ga > gb ? -1 : 0;
    });
    // What libgit2's `interesting` scans for: a queued commit or a root met that is not stale.
    std::uint64_t lively_queued = 0, lively_roots = 0;
    // The flags must be painted before this runs, since stale decides whether the entry counts as
    // lively. A node can stand in the heap several times, hence a counter, not a bit.
    auto insert = [&](std::uint32_t node) {
        touch(node);
        ++queued_[node];
        if (!(flags_[node] & stale)) ++lively_queued;
        heap.insert(node);
    };
    if (!nodes_.read(one)) return false;
    touch(one);
    flags_[one] |= parent1;
    insert(one);
    if (!nodes_.read(two)) return false;
    touch(two);
    flags_[two] |= parent2;
    insert(two);
    while ((lively_queued > 0 || lively_roots > 0) && !heap.empty()) {
        std::uint32_t commit = heap.pop();
        --queued_[commit];
        if (!(flags_[commit] & stale)) --lively_queued;
        // The result bit is masked out so that parents never inherit it. A commit with flags 3
        // (both sides) gets result itself and passes 3 | 8 = 11 to its parents.
        std::uint8_t flags = flags_[commit] & (parent1 | parent2 | stale);
        if (flags == (parent1 | parent2)) {
            flags_[commit] |= result;
            flags |= stale;  // the parents of a merge base
        }
        // Copied: reading a parent may grow the nodes' arrays.
        auto listed = nodes_.parents(commit);
        std::vector<std::uint32_t> parents(listed.begin(), listed.end());
        for (std::uint32_t parent : parents) {
            touch(parent);
            // A parent that already carries all these flags has nothing new to pass on. Otherwise
            // it is queued again, even if visited before, so that the added flags reach its
            // ancestors.
            if ((flags_[parent] & flags) == flags) continue;
            if (!nodes_.read(parent)) return false;
            // Turning stale takes every queued copy and root entry of the parent out of the lively
            // counts at once. This must come before the flags change, while the old state still
            // shows.
            if ((flags & stale) && !(flags_[parent] & stale)) {
                lively_queued -= queued_[parent];
                lively_roots -= roots_[parent];
            }
            flags_[parent] |= flags;
            insert(parent);
        }
        if (parents.empty()) {
            ++roots_[commit];
            if (!(flags_[commit] & stale)) ++lively_roots;
        }
    }
    return true;
}

AheadBehind SharedAheadBehind::count(std::uint32_t one, std::uint32_t two) {
    const CommitNodes& nodes = nodes_;
    auto heap = Libgit2Heap([&nodes](std::uint32_t a, std::uint32_t b) {
        return libgit2_time_compare(nodes.time(a), nodes.time(b));
    });
    AheadBehind out;
    heap.insert(one);
    heap.insert(two);
    while (!heap.empty()) {
        std::uint32_t commit = heap.pop();
        touch(commit);
        std::uint8_t flags = flags_[commit];
        if ((flags & result) || (flags & (parent1 | parent2)) == (parent1 | parent2)) continue;
        if (flags & parent1)
            ++out.ahead;
        else if (flags & parent2)
            ++out.behind;
        for (std::uint32_t parent : nodes_.parents(commit)) heap.insert(parent);
        // Marks the commit as counted, so another copy of it in the heap is skipped when it comes
        // out.
        flags_[commit] |= result;
    }
    return out;
}

std::optional<AheadBehind> SharedAheadBehind::between(const git_oid& local, const git_oid& upstream) {
    std::uint32_t one = nodes_.node_of(local);
    std::uint32_t two = nodes_.node_of(upstream);
    auto key = std::make_pair(one, two);
    if (auto known = answered_.find(key); known != answered_.end()) return known->second;
    std::optional<AheadBehind> answer;
    if (cached_ && nodes_.present(local) && nodes_.present(upstream))
        answer = cached_->ahead_behind(local, upstream);
    if (!answer) {
        if (one == two)
            answer = AheadBehind{};  // libgit2 reads neither
        else if (mark_parents(one, two))
            answer = count(one, two);
        // Needed after a failed painting too, which leaves flags behind. A failure is remembered
        // in answered_ but not written to the cache.
        reset();
        if (answer && cached_) cached_->cache_ahead_behind(local, upstream, *answer);
    }
    answered_.emplace(key, answer);
    return answer;
}

}  // namespace morvik::git
