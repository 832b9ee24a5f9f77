// The shared exploration: a queue by commit time of commits whose mark (held by a remote or not)
// may still spread to their parents.
#include "git/history/unpublished_commits.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "git/base/newest_first_queue.hpp"

namespace morvik::git {

void UnpublishedCommits::grow() {
    // By half again at least: nodes are added one by one as parents are read.
    std::size_t wanted = nodes_->size();
    if (published_.size() >= wanted) return;
    wanted = std::max(wanted, published_.size() + published_.size() / 2);
    published_.resize(wanted, 0);
    explored_.resize(wanted, 0);
    stamps_.resize(wanted, 0);
}

void UnpublishedCommits::explore_from(std::span<const std::uint32_t> starts) {
    NewestFirstQueue queue;
    std::vector<std::uint8_t> queued;
    std::vector<std::uint32_t> copied;
    std::size_t unsettled = 0;  // queued commits no remote holds
    auto enqueue = [&](std::uint32_t n) {
        nodes_->read(n);
        grow();
        if (n >= queued.size()) queued.resize(published_.size(), 0);
        if (queued[n]) return;
        queued[n] = true;
        queue.push({nodes_->time(n), n});
        if (!published_[n]) ++unsettled;
    };
    for (std::uint32_t n : starts) enqueue(n);
    // The walk's own end, as libgit2's limited walk has it: a commit no remote held when it came
    // out may still be reached from a held one of the same time (or, with a clock behind, an
    // older one), so the exploration goes on while any queued commit is as new as the last such
    // commit, and for a few held ones more.
    constexpr int slop = 5;
    int left = slop;
    std::int64_t last_unsettled = INT64_MAX;
    while (!queue.empty()) {
        auto [time, n] = queue.pop();
        queued[n] = false;
        bool settled = published_[n];
        if (!settled) {
            --unsettled;
            last_unsettled = time;
        }
        if (!explored_[n]) {
            explored_[n] = true;
            // Copied: reading a parent may grow the nodes' arrays.
            auto parents = nodes_->parents(n);
            copied.assign(parents.begin(), parents.end());
            for (auto p : copied) enqueue(p);
        }
        // A mark that reaches a parent already visited (equal times) visits it again.
        for (auto p : nodes_->parents(n)) {
            if (!published_[n] || published_[p]) continue;
            published_[p] = true;
            if (queued[p])
                --unsettled;
            else
                enqueue(p);
        }
        if (!settled) continue;
        if (queue.empty()) break;
        if (unsettled > 0 || queue.top().first >= last_unsettled)
            left = slop;
        else if (--left == 0)
            break;
    }
}

UnpublishedCommits UnpublishedCommits::explore(CommitNodes& nodes, std::span<const git_oid> local_tips,
                                               std::span<const git_oid> remote_tips) {
    UnpublishedCommits out(nodes);
    std::vector<std::uint32_t> starts;
    for (const auto& tip : remote_tips) starts.push_back(nodes.node_of(tip));
    out.grow();
    for (std::uint32_t n : starts) out.published_[n] = true;
    for (const auto& tip : local_tips) starts.push_back(nodes.node_of(tip));
    out.explore_from(starts);
    return out;
}

std::uint64_t UnpublishedCommits::count_from(const git_oid& tip, std::uint64_t cap) {
    std::uint32_t start = nodes_->node_of(tip);
    grow();
    ++stamp_;
    std::uint64_t count = 0;
    std::vector<std::uint32_t> stack{start};
    stamps_[start] = stamp_;
    while (!stack.empty() && count < cap) {
        std::uint32_t n = stack.back();
        stack.pop_back();
        if (published_[n]) continue;
        ++count;
        for (auto p : nodes_->parents(n))
            if (stamps_[p] != stamp_) {
                stamps_[p] = stamp_;
                stack.push_back(p);
            }
    }
    return count;
}

bool UnpublishedCommits::is_published(const git_oid& tip) {
    std::uint32_t n = nodes_->node_of(tip);
    grow();
    return published_[n];
}

}  // namespace morvik::git
