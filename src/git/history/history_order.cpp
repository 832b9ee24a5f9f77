// Sorting the history: every reachable commit is numbered once, its parents and time taken from
// the commit-graph, an earlier order, the cached commit nodes or its object, then libgit2's sort is
// replayed on those arrays. What the objects gave is cached on disk for the next start.
#include "git/history/history_order.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

#include "core/give_back_memory.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/libgit2_heap.hpp"
#include "git/commits/commit_header.hpp"
#include "git/commits/commit_node_cache.hpp"
#include "git/commits/commit_nodes_merge.hpp"
#include "git/commits/packed_commits.hpp"

namespace morvik::git {
namespace {

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
// Fewer commits read from the packs are cheaper to read again than the file is to rewrite.
constexpr std::size_t least_commits_to_keep = 32;

// The commits of an earlier order, found by id; the index is built only when first asked.
class KnownCommits {
public:
    explicit KnownCommits(const HistoryOrder* order) : order_(order) {}

    std::optional<std::uint32_t> find(const git_oid& id) {
        if (!order_) return std::nullopt;
        if (index_.empty() && !order_->ids.empty()) {
            index_.reserve(order_->ids.size());
            for (std::uint32_t i = 0; i < order_->ids.size(); ++i) index_.emplace(order_->ids[i], i);
        }
        auto found = index_.find(id);
        if (found == index_.end()) return std::nullopt;
        return found->second;
    }
    const HistoryOrder& order() const { return *order_; }

private:
    const HistoryOrder* order_;
    std::unordered_map<git_oid, std::uint32_t, OidHash, OidEqual> index_;
};

// The reachable commits, numbered in the order they are first met; each one's parents are
// appended to one flat array when it is expanded.
class ReachableCommits {
public:
    ReachableCommits(git_repository* repo, git_odb* odb, const CommitGraph* graph,
                     const ShallowCommits& shallow, KnownCommits& known)
        : repo_(repo), odb_(odb), graph_(graph), shallow_(shallow), known_(known) {
        if (shallow_.ids.empty()) cached_ = commit_node_cache(repo);
        if (cached_) node_of_cached_.assign(cached_->size(), none);
        if (graph_) node_of_position_.assign(graph_->size(), none);
        if (!graph_ && !cached_) return;
        // The start points reach about all the graph (else the cached nodes) holds: sized once,
        // the arrays never grow by doubling, which would hold both copies at once.
        std::size_t expected = (graph_ ? graph_->size() : cached_->size()) + 1024;
        ids_.reserve(expected);
        positions_.reserve(expected);
        times_.reserve(expected);
        parent_begin_.reserve(expected);
        parent_end_.reserve(expected);
        parents_.reserve(expected + expected / 4);
    }

    std::uint32_t node_of(const git_oid& id) {
        if (graph_)
            if (auto position = graph_->position(id)) return node_at(*position);
        if (cached_)
            if (auto position = cached_->position(id)) return node_at_cached(*position);
        auto [found, added] = outside_.try_emplace(id, static_cast<std::uint32_t>(ids_.size()));
        if (added) add(id, none);
        return found->second;
    }

    // Expands every commit met, the newly met ones included, until none is left: depth first
    // along first parents, which meets commits in about the order git stored them in its packs.
    Status expand_all() {
        while (!pending_.empty()) {
            std::uint32_t node = pending_.back();
            pending_.pop_back();
            std::size_t met_before = pending_.size();
            if (auto expanded = expand(node); !expanded) return expanded;
            std::reverse(pending_.begin() + static_cast<std::ptrdiff_t>(met_before), pending_.end());
        }
        return {};
    }

    // Keeps on disk what the packs gave, with what was cached before: the next start reads none of it.
    void cache_read_commits() {
        std::size_t count = std::count(from_pack_.begin(), from_pack_.end(), true);
        if (count < least_commits_to_keep || !may_cache_commit_nodes(repo_)) return;
        cache_commit_nodes(repo_, merge_commit_nodes(cached_.get(), ReadFromPacks(*this),
                                                     git_repository_commondir(repo_), packs_->pack_names()));
    }

    // Once every commit is expanded, only ids, times and parents are needed: the look-up tables
    // go before the sorted copy is made, so that they do not add to the sort's peak. The ids of
    // the graph's commits are copied here, in one pass of independent reads, rather than one by
    // one inside the walk, where each would wait on a cache miss of its own.
    void drop_look_ups() {
        for (std::uint32_t node = 0; node < ids_.size(); ++node)
            if (positions_[node] != none) ids_[node] = graph_->id_at(positions_[node]);
        std::vector<std::uint32_t>().swap(node_of_position_);
        std::vector<std::uint32_t>().swap(positions_);
        std::vector<std::uint32_t>().swap(pending_);
        std::vector<std::uint32_t>().swap(node_of_cached_);
        std::vector<std::uint32_t>().swap(cached_positions_);
        std::vector<bool>().swap(from_pack_);
        cached_.reset();
        decltype(outside_)().swap(outside_);
    }

    std::size_t size() const { return ids_.size(); }
    const git_oid& id(std::uint32_t node) const { return ids_[node]; }
    std::int64_t time(std::uint32_t node) const { return times_[node]; }
    std::span<const std::uint32_t> parents_of(std::uint32_t node) const {
        return {parents_.data() + parent_begin_[node], parents_.data() + parent_end_[node]};
    }
    const std::vector<std::uint32_t>& parents() const { return parents_; }

private:
    // The commits as the merge of the cached nodes reads them.
    class ReadFromPacks final : public ReadCommits {
    public:
        explicit ReadFromPacks(const ReachableCommits& commits) : commits_(commits) {}
        std::uint32_t node_count() const override { return static_cast<std::uint32_t>(commits_.size()); }
        bool is_read(std::uint32_t node) const override { return commits_.from_pack_[node]; }
        const git_oid& id(std::uint32_t node) const override { return commits_.id_of(node); }
        std::int64_t time(std::uint32_t node) const override { return commits_.times_[node]; }
        std::span<const std::uint32_t> parents(std::uint32_t node) const override {
            return commits_.parents_of(node);
        }
        std::uint32_t known_level(std::uint32_t node) const override {
            std::uint32_t position = commits_.positions_[node];
            return position != none ? commits_.graph_->level_at(position).value_or(0) : 0;
        }

    private:
        const ReachableCommits& commits_;
    };

    std::uint32_t node_at(std::uint32_t position) {
        std::uint32_t& node = node_of_position_[position];
        if (node == none) {
            // Expanded soon (a first parent next): its entry is on its way meanwhile.
            graph_->prefetch(position);
            node = static_cast<std::uint32_t>(ids_.size());
            add(git_oid{}, position);  // the id is copied once the walk is done
        }
        return node;
    }

    std::uint32_t node_at_cached(std::uint32_t cached_position) {
        std::uint32_t& node = node_of_cached_[cached_position];
        if (node == none) {
            node = static_cast<std::uint32_t>(ids_.size());
            add(cached_->id(cached_position), none, cached_position);
        }
        return node;
    }

    void add(const git_oid& id, std::uint32_t position, std::uint32_t cached_position = none) {
        pending_.push_back(static_cast<std::uint32_t>(ids_.size()));
        ids_.push_back(id);
        positions_.push_back(position);
        cached_positions_.push_back(cached_position);
        from_pack_.push_back(false);
        times_.push_back(0);
        parent_begin_.push_back(0);
        parent_end_.push_back(0);
    }

    const git_oid& id_of(std::uint32_t node) const {
        return positions_[node] != none ? graph_->id_at(positions_[node]) : ids_[node];
    }

    Status expand(std::uint32_t node) {
        std::uint32_t position = positions_[node];
        parent_begin_[node] = static_cast<std::uint32_t>(parents_.size());
        bool cut = !shallow_.ids.empty() && shallow_.contains(id_of(node));
        if (position != none && graph_->parent_positions(position, scratch_)) {
            times_[node] = graph_->commit_time_at(position);
            if (!cut)
                for (std::uint32_t parent : scratch_) parents_.push_back(node_at(parent));
        } else if (auto earlier = known_.find(id_of(node))) {
            const HistoryOrder& order = known_.order();
            times_[node] = order.times[*earlier];
            if (!cut)
                for (std::uint32_t parent : order.parents_of(*earlier))
                    parents_.push_back(node_of(order.ids[parent]));
        } else if (std::uint32_t at = cached_positions_[node]; at != none && cached_->is_read(at)) {
            times_[node] = cached_->time(at);
            // With a graph, a parent may be one of its commits, which must stay the one node it has.
            if (!cut)
                for (std::uint32_t parent : cached_->parents_at(at))
                    parents_.push_back(graph_ ? node_of(cached_->id(parent)) : node_at_cached(parent));
        } else {
            // Newer than the graph (or an entry that does not read sound): the object tells.
            auto header = read_object(node);
            if (!header) return std::unexpected(header.error());
            times_[node] = header->committer_time;
            if (!cut)
                for (const git_oid& parent : header->parents) parents_.push_back(node_of(parent));
        }
        parent_end_[node] = static_cast<std::uint32_t>(parents_.size());
        return {};
    }

    // From the packs when they hold the commit plainly, else through libgit2 (loose objects,
    // deltas, alternates, and the error texts of what cannot be read).
    Result<CommitHeader> read_object(std::uint32_t node) {
        if (!packs_) packs_ = PackedCommits::open(repo_);
        if (auto packed = packs_->read(id_of(node))) {
            from_pack_[node] = true;
            return std::move(*packed);
        }
        // A delta libgit2 reads stands in a pack as surely as a whole commit does.
        from_pack_[node] = packs_->holds(id_of(node));
        return read_commit_header(odb_, id_of(node));
    }

    git_repository* repo_;
    git_odb* odb_;
    std::optional<PackedCommits> packs_;
    const CommitGraph* graph_;
    const ShallowCommits& shallow_;
    KnownCommits& known_;
    std::vector<git_oid> ids_;
    std::vector<std::uint32_t> positions_;  // graph position of each node, or none
    std::vector<std::int64_t> times_;
    // Each node's parents, appended when it is expanded.
    std::vector<std::uint32_t> parent_begin_, parent_end_;
    std::vector<std::uint32_t> pending_;  // met, not yet expanded
    std::vector<std::uint32_t> parents_;
    std::vector<std::uint32_t> node_of_position_;
    std::unordered_map<git_oid, std::uint32_t, OidHash, OidEqual> outside_;
    std::vector<std::uint32_t> scratch_;
    std::shared_ptr<const CommitNodesView> cached_;
    std::vector<std::uint32_t> node_of_cached_;    // by position in the cached nodes, or none
    std::vector<std::uint32_t> cached_positions_;  // of each node, or none
    std::vector<bool> from_pack_;                  // read from the pack files themselves
};

// libgit2's heap with its time comparison: the newest on top.
auto time_heap(const ReachableCommits& commits) {
    return Libgit2Heap([&commits](std::uint32_t a, std::uint32_t b) {
        return libgit2_time_compare(commits.time(a), commits.time(b));
    });
}

// libgit2 keeps its pushes in a list it prepends to, then prepends each first-seen one again:
// the distinct start points come out ordered by their last push.
std::vector<std::uint32_t> start_nodes(ReachableCommits& commits, std::span<const git_oid> pushes) {
    std::vector<std::uint32_t> nodes;
    std::vector<bool> seen;
    for (auto push = pushes.rbegin(); push != pushes.rend(); ++push) {
        std::uint32_t node = commits.node_of(*push);
        if (node >= seen.size()) seen.resize(node + 1, false);
        if (seen[node]) continue;
        seen[node] = true;
        nodes.push_back(node);
    }
    return {nodes.rbegin(), nodes.rend()};
}

// sort_in_topological_order of revwalk.c: in-degrees count every parent edge, the tips enter the
// heap in the order of the start points, and a parent enters once its last child is out.
std::vector<std::uint32_t> topological_order(const ReachableCommits& commits,
                                             const std::vector<std::uint32_t>& starts) {
    std::vector<std::uint32_t> in_degree(commits.size(), 1);
    for (std::uint32_t parent : commits.parents()) ++in_degree[parent];
    auto heap = time_heap(commits);
    for (std::uint32_t node : starts)
        if (in_degree[node] == 1) heap.insert(node);
    std::vector<std::uint32_t> order;
    order.reserve(commits.size());
    while (!heap.empty()) {
        std::uint32_t next = heap.pop();
        for (std::uint32_t parent : commits.parents_of(next)) {
            if (in_degree[parent] == 0) continue;
            if (--in_degree[parent] == 1) heap.insert(parent);
        }
        in_degree[next] = 0;
        order.push_back(next);
    }
    return order;
}

HistoryOrder in_walk_order(const ReachableCommits& commits, const std::vector<std::uint32_t>& order) {
    std::vector<std::uint32_t> index_of(commits.size(), none);
    for (std::uint32_t i = 0; i < order.size(); ++i) index_of[order[i]] = i;
    HistoryOrder sorted;
    sorted.ids.reserve(order.size());
    sorted.parent_starts.reserve(order.size() + 1);
    sorted.parents.reserve(commits.parents().size());
    sorted.times.reserve(order.size());
    for (std::uint32_t node : order) {
        sorted.ids.push_back(commits.id(node));
        sorted.times.push_back(commits.time(node));
        for (std::uint32_t parent : commits.parents_of(node)) sorted.parents.push_back(index_of[parent]);
        sorted.parent_starts.push_back(static_cast<std::uint32_t>(sorted.parents.size()));
    }
    return sorted;
}

}  // namespace

Result<HistoryOrder> sort_history(git_repository* repo, std::span<const git_oid> pushes,
                                  const CommitGraph* graph, const ShallowCommits& shallow,
                                  const HistoryOrder* known) {
    // Declared first: what the sort held is given back once it is all gone.
    GivesBackMemory gives_back;
    git_odb* raw = nullptr;
    if (int rc = git_repository_odb(&raw, repo); rc < 0) return fail(take_git_error(rc).text());
    Odb odb{raw};
    KnownCommits known_commits(known);
    ReachableCommits commits(repo, odb.get(), graph, shallow, known_commits);
    std::vector<std::uint32_t> starts = start_nodes(commits, pushes);
    if (auto expanded = commits.expand_all(); !expanded) return std::unexpected(expanded.error());
    gives_back.holds(commits.size());
    commits.cache_read_commits();
    commits.drop_look_ups();
    return in_walk_order(commits, topological_order(commits, starts));
}

}  // namespace morvik::git
