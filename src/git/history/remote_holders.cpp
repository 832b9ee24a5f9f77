// The exploration behind "held by": a queue by commit time (newest first) of commits whose sets
// changed since they were last passed on. A commit whose sets grow after it was passed on (a clock
// that runs backwards) is queued again, so the answers do not depend on the times.
#include "git/history/remote_holders.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "git/base/newest_first_queue.hpp"

namespace morvik::git {
namespace {

constexpr std::uint32_t none = UINT32_MAX;
// Asked commits per exploration, so that a commit's sets stay small.
constexpr std::size_t asked_per_round = 256;

std::size_t words_for(std::size_t bits) {
    return (bits + 63) / 64;
}

// One exploration for up to `asked_per_round` asked commits.
class Round {
public:
    Round(CommitNodes& nodes, std::span<const std::uint32_t> asked, std::span<const std::uint32_t> remotes)
        : nodes_(nodes), asked_words_(words_for(asked.size())), remote_words_(words_for(remotes.size())) {
        full_.assign(asked_words_, 0);
        for (std::size_t j = 0; j < asked.size(); ++j) full_[j / 64] |= 1ULL << (j % 64);
        lowest_level_ = lowest_level(asked);
        for (std::size_t j = 0; j < asked.size(); ++j) {
            std::uint32_t slot = slot_of(asked[j]);
            ancestor_of(slot)[j / 64] |= 1ULL << (j % 64);
        }
        for (std::size_t i = 0; i < remotes.size(); ++i) {
            std::uint32_t slot = slot_of(remotes[i]);
            reached_by(slot)[i / 64] |= 1ULL << (i % 64);
        }
        for (auto n : asked) enqueue(n);
        for (auto n : remotes) enqueue(n);
    }

    void run() {
        while (unsettled_ > 0 && !queue_.empty()) {
            auto [time, n] = queue_.pop();
            std::uint32_t slot = slots_[n];
            queued_[slot] = false;
            if (is_unsettled(slot)) --unsettled_;
            pass_on(n, slot);
        }
    }

    // The remote tips that reach `node`, one bit each.
    std::vector<std::uint64_t> reach_of(std::uint32_t node) {
        auto bits = reached_by(slot_of(node));
        return {bits.begin(), bits.end()};
    }

private:
    // The lowest level among the asked commits, or 0 when one of them has none.
    std::uint32_t lowest_level(std::span<const std::uint32_t> asked) {
        std::uint32_t lowest = UINT32_MAX;
        for (auto n : asked) {
            nodes_.read(n);
            lowest = std::min(lowest, nodes_.level(n));
        }
        return asked.empty() ? 0 : lowest;
    }

    // A commit below every asked commit's level descends from none of them.
    bool below_every_asked(std::uint32_t node) const {
        std::uint32_t level = nodes_.level(node);
        return level != 0 && level < lowest_level_;
    }

    std::uint32_t slot_of(std::uint32_t node) {
        if (node >= slots_.size()) slots_.resize(nodes_.size(), none);
        if (slots_[node] == none) {
            slots_[node] = static_cast<std::uint32_t>(queued_.size());
            queued_.push_back(false);
            ancestors_.resize(ancestors_.size() + asked_words_, 0);
            reach_.resize(reach_.size() + remote_words_, 0);
        }
        return slots_[node];
    }
    std::span<std::uint64_t> ancestor_of(std::uint32_t slot) {
        return {ancestors_.data() + slot * asked_words_, asked_words_};
    }
    std::span<std::uint64_t> reached_by(std::uint32_t slot) {
        return {reach_.data() + slot * remote_words_, remote_words_};
    }
    bool is_ancestor_of_every_asked(std::uint32_t slot) {
        auto bits = ancestor_of(slot);
        return std::equal(bits.begin(), bits.end(), full_.begin());
    }
    // Reached by a remote tip and still able to lead to an asked commit: the exploration goes on
    // while such a commit is queued.
    bool is_unsettled(std::uint32_t slot) {
        auto reach = reached_by(slot);
        bool reached = std::any_of(reach.begin(), reach.end(), [](std::uint64_t w) { return w != 0; });
        return reached && !is_ancestor_of_every_asked(slot);
    }

    void enqueue(std::uint32_t node) {
        nodes_.read(node);
        std::uint32_t slot = slot_of(node);
        if (queued_[slot]) return;
        queued_[slot] = true;
        queue_.push({nodes_.time(node), node});
        if (is_unsettled(slot)) ++unsettled_;
    }

    // Ors `from` into `into`; whether that changed `into`.
    static bool merge(std::span<std::uint64_t> into, std::span<const std::uint64_t> from) {
        bool changed = false;
        for (std::size_t w = 0; w < into.size(); ++w) {
            std::uint64_t merged = into[w] | from[w];
            changed |= merged != into[w];
            into[w] = merged;
        }
        return changed;
    }

    void pass_on(std::uint32_t node, std::uint32_t slot) {
        std::vector<std::uint32_t> parents;
        if (nodes_.read(node)) {
            auto read = nodes_.parents(node);
            parents.assign(read.begin(), read.end());
        }
        // Below a commit that is an ancestor of every asked commit, reach leads to none of them.
        bool passes_reach = !is_ancestor_of_every_asked(slot);
        std::vector<std::uint64_t> ancestors(ancestor_of(slot).begin(), ancestor_of(slot).end());
        std::vector<std::uint64_t> reach(reached_by(slot).begin(), reached_by(slot).end());
        for (std::uint32_t p : parents) {
            nodes_.read(p);
            if (below_every_asked(p)) continue;
            std::uint32_t parent_slot = slot_of(p);
            bool was_unsettled = queued_[parent_slot] && is_unsettled(parent_slot);
            bool changed = merge(ancestor_of(parent_slot), ancestors);
            if (passes_reach) changed |= merge(reached_by(parent_slot), reach);
            if (!changed) continue;
            if (!queued_[parent_slot]) {
                enqueue(p);
            } else if (bool now = is_unsettled(parent_slot); now != was_unsettled) {
                now ? ++unsettled_ : --unsettled_;
            }
        }
    }

    CommitNodes& nodes_;
    std::size_t asked_words_, remote_words_;
    std::vector<std::uint64_t> full_;
    std::uint32_t lowest_level_ = 0;
    std::vector<std::uint32_t> slots_;  // by node, or none
    std::vector<bool> queued_;          // by slot
    std::vector<std::uint64_t> ancestors_, reach_;
    NewestFirstQueue queue_;
    std::size_t unsettled_ = 0;
};

}  // namespace

RemoteHolders RemoteHolders::explore(CommitNodes& nodes, std::span<const git_oid> asked,
                                     std::span<const git_oid> remote_tips) {
    RemoteHolders out;
    out.remote_words_ = words_for(remote_tips.size());
    std::vector<std::uint32_t> remotes;
    for (const auto& tip : remote_tips) remotes.push_back(nodes.node_of(tip));
    std::vector<std::uint32_t> asked_nodes;
    std::vector<git_oid> asked_ids;
    std::unordered_set<std::uint32_t> seen;
    for (const auto& id : asked) {
        std::uint32_t n = nodes.node_of(id);
        if (!seen.insert(n).second) continue;
        asked_nodes.push_back(n);
        asked_ids.push_back(id);
    }
    for (std::size_t begin = 0; begin < asked_nodes.size(); begin += asked_per_round) {
        std::size_t end = std::min(asked_nodes.size(), begin + asked_per_round);
        std::span<const std::uint32_t> part(asked_nodes.data() + begin, end - begin);
        Round round(nodes, part, remotes);
        round.run();
        for (std::size_t j = begin; j < end; ++j)
            out.reached_by_[asked_ids[j]] = round.reach_of(asked_nodes[j]);
    }
    return out;
}

std::vector<std::uint64_t> RemoteHolders::holders_of(const git_oid& asked) const {
    auto found = reached_by_.find(asked);
    if (found == reached_by_.end()) return std::vector<std::uint64_t>(remote_words_, 0);
    return found->second;
}

bool RemoteHolders::holds(const git_oid& asked, std::size_t remote) const {
    auto found = reached_by_.find(asked);
    return found != reached_by_.end() && (found->second[remote / 64] >> (remote % 64) & 1);
}

}  // namespace morvik::git
