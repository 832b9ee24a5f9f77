// The shared exploration: a queue by commit time of commits whose mark (held by a remote or not)
// may still spread to their parents.
#include "git/unpublished_commits.hpp"

#include <queue>
#include <utility>

#include "git/handles.hpp"

namespace morvik::git {
namespace {

// Separates the commits that remote tips reach from those only local tips reach, in a single walk.
// Exploring seeds the graph with both sets of tips, the remote ones marked published, then loads
// parents newest first and passes the mark down. Counting and the published check afterwards read
// only the finished graph, not the repository. Commits are referred to by their number, which is
// their position in both `ids_` and `nodes_`.
std::int64_t commit_time_of(git_repository* repo, const git_oid& id) {
    git_commit* raw = nullptr;
    if (git_commit_lookup(&raw, repo, &id) < 0) {
        git_error_clear();
        return 0;
    }
    Commit commit{raw};
    return git_commit_time(commit.get());
}

// A commit that cannot be read (beyond a shallow clone's edge) has none.
std::vector<git_oid> parent_ids(git_repository* repo, const git_oid& id) {
    git_commit* raw = nullptr;
    if (git_commit_lookup(&raw, repo, &id) < 0) {
        git_error_clear();
        return {};
    }
    Commit commit{raw};
    std::vector<git_oid> parents;
    for (unsigned i = 0; i < git_commit_parentcount(commit.get()); ++i)
        parents.push_back(*git_commit_parent_id(commit.get(), i));
    return parents;
}

}  // namespace

std::uint32_t UnpublishedCommits::node_of(const git_oid& id, std::int64_t time) {
    // The next free number is offered, but a commit seen before keeps its old number, time and
    // mark.
    auto [at, added] = index_.try_emplace(id, static_cast<std::uint32_t>(nodes_.size()));
    if (added) {
        ids_.push_back(id);
        nodes_.push_back(Node{.time = time});
    }
    return at->second;
}

void UnpublishedCommits::explore_from(git_repository* repo) {
    using Entry = std::pair<std::int64_t, std::uint32_t>;  // newest first
    std::priority_queue<Entry> queue;
    std::vector<bool> queued(nodes_.size(), false);
    std::size_t unsettled = 0;  // queued commits no remote holds
    auto enqueue = [&](std::uint32_t n) {
        // Nodes found during the walk have numbers past the end of the flags made at the start.
        if (n >= queued.size()) queued.resize(n + 1, false);
        if (queued[n]) return;
        queued[n] = true;
        queue.push({nodes_[n].time, n});
        if (!nodes_[n].published) ++unsettled;
    };
    for (std::uint32_t n = 0; n < nodes_.size(); ++n) enqueue(n);
    // The parents of a published commit are published too, so once only such commits wait, the
    // walk can stop early.
    while (unsettled > 0 && !queue.empty()) {
        auto [time, n] = queue.top();
        queue.pop();
        queued[n] = false;
        if (!nodes_[n].published) --unsettled;
        if (!nodes_[n].explored) {
            std::vector<std::uint32_t> parents;
            for (const auto& parent : parent_ids(repo, ids_[n]))
                parents.push_back(node_of(parent, commit_time_of(repo, parent)));
            // node_of may grow `nodes_` and move its elements, so the parents are gathered in a
            // local vector and the node is indexed afresh here.
            nodes_[n].parents = std::move(parents);
            nodes_[n].explored = true;
            for (auto p : nodes_[n].parents) enqueue(p);
        }
        // A mark that reaches a parent already visited (equal times) visits it again.
        for (auto p : nodes_[n].parents) {
            if (!nodes_[n].published || nodes_[p].published) continue;
            nodes_[p].published = true;
            // A waiting parent was counted as unsettled and now no longer is; it needs no second
            // place in the queue. One not waiting is queued again to pass its new mark on.
            if (p < queued.size() && queued[p])
                --unsettled;
            else
                enqueue(p);
        }
    }
}

UnpublishedCommits UnpublishedCommits::explore(git_repository* repo, std::span<const git_oid> local_tips,
                                               std::span<const git_oid> remote_tips) {
    UnpublishedCommits out;
    for (const auto& tip : remote_tips)
        out.nodes_[out.node_of(tip, commit_time_of(repo, tip))].published = true;
    // A local tip that is also a remote tip finds its existing node and stays published.
    for (const auto& tip : local_tips) out.node_of(tip, commit_time_of(repo, tip));
    out.explore_from(repo);
    return out;
}

std::uint64_t UnpublishedCommits::count_from(const git_oid& tip, std::uint64_t cap) {
    auto found = index_.find(tip);
    if (found == index_.end()) return 0;
    // A new stamp makes the marks of earlier counts stale, so nothing has to be cleared between
    // calls.
    ++stamp_;
    std::uint64_t count = 0;
    std::vector<std::uint32_t> stack{found->second};
    nodes_[found->second].stamp = stamp_;
    while (!stack.empty() && count < cap) {
        Node& node = nodes_[stack.back()];
        stack.pop_back();
        // Everything behind a published commit is published as well, so its parents aren't
        // followed.
        if (node.published) continue;
        ++count;
        for (auto p : node.parents)
            if (nodes_[p].stamp != stamp_) {
                // Stamping on push, not on pop, keeps a commit reached through two sides of a
                // merge from being counted twice.
                nodes_[p].stamp = stamp_;
                stack.push_back(p);
            }
    }
    return count;
}

bool UnpublishedCommits::is_published(const git_oid& tip) const {
    auto found = index_.find(tip);
    return found != index_.end() && nodes_[found->second].published;
}

}  // namespace morvik::git
