// The shared commit nodes: the graph's positions and the cached nodes' positions map straight to
// nodes, other commits by id.
#include "git/commits/commit_nodes.hpp"

#include <algorithm>

#include "git/commits/commit_header.hpp"
#include "git/commits/commit_nodes_merge.hpp"
#include "git/commits/commit_presence.hpp"

namespace morvik::git {
namespace {

constexpr std::uint32_t none = UINT32_MAX;
// Fewer commits read from the packs are cheaper to read again than the file is to rewrite.
constexpr std::size_t least_commits_to_keep = 32;

}  // namespace

CommitNodes::CommitNodes(git_repository* repo)
    : repo_(repo), graph_(CommitGraph::open(repo)), cached_(commit_node_cache(repo)) {
    if (graph_) node_of_position_.assign(graph_->size(), none);
    if (cached_) node_of_cached_.assign(cached_->size(), none);
}

std::uint32_t CommitNodes::add(const git_oid& id, std::uint32_t position, std::uint32_t cached_position) {
    auto node = static_cast<std::uint32_t>(ids_.size());
    ids_.push_back(id);
    gives_back_.holds(ids_.size());
    // The graph's and the cached nodes' commits are found by position, the rest by id.
    if (position != none)
        node_of_position_[position] = node;
    else if (cached_position != none)
        node_of_cached_[cached_position] = node;
    else
        index_.insert(node, ids_);
    positions_.push_back(position);
    cached_positions_.push_back(cached_position);
    states_.push_back(State::Unread);
    times_.push_back(0);
    generations_.push_back(0);
    levels_.push_back(0);
    parent_begin_.push_back(0);
    parent_end_.push_back(0);
    return node;
}

std::uint32_t CommitNodes::node_of(const git_oid& id) {
    if (auto found = index_.find(id, ids_)) return *found;
    // Cached by id too: the same tips are asked for again and again, and the graph's search by id
    // costs more than the map.
    std::optional<std::uint32_t> node;
    if (graph_)
        if (auto at = graph_->position(id)) node = node_at(*at);
    if (!node && cached_)
        if (auto at = cached_->position(id)) node = node_at_cached(*at);
    if (!node) return add(id, none, none);
    ids_[*node] = id;  // the index compares the ids it holds
    index_.insert(*node, ids_);
    return *node;
}

// The graph's commits met as parents keep no id of their own until one is needed: copying it would
// read the graph's id table at a random place for every commit a walk passes.
std::uint32_t CommitNodes::node_at(std::uint32_t position) {
    std::uint32_t node = node_of_position_[position];
    return node != none ? node : add(git_oid{}, position, none);
}

git_oid CommitNodes::id_of(std::uint32_t node) const {
    return positions_[node] != none ? graph_->id_at(positions_[node]) : ids_[node];
}

std::uint32_t CommitNodes::node_at_cached(std::uint32_t cached_position) {
    std::uint32_t node = node_of_cached_[cached_position];
    return node != none ? node : add(cached_->id(cached_position), none, cached_position);
}

// Room for `count` nodes at once, so that the arrays do not grow by copies as a long walk goes.
void CommitNodes::reserve(std::size_t count) {
    ids_.reserve(count);
    positions_.reserve(count);
    cached_positions_.reserve(count);
    states_.reserve(count);
    times_.reserve(count);
    generations_.reserve(count);
    levels_.reserve(count);
    parent_begin_.reserve(count);
    parent_end_.reserve(count);
    parents_.reserve(count);
}

void CommitNodes::set_parents(std::uint32_t node, std::span<const std::uint32_t> parent_nodes) {
    parent_begin_[node] = static_cast<std::uint32_t>(parents_.size());
    parents_.insert(parents_.end(), parent_nodes.begin(), parent_nodes.end());
    parent_end_[node] = static_cast<std::uint32_t>(parents_.size());
}

bool CommitNodes::read_from_graph(std::uint32_t node) {
    std::uint32_t position = positions_[node];
    if (position == none) return false;
    // A walk that has met an eighth of the graph goes on to most of it, as walks down to old fork
    // points and roots do: streaming every entry then costs less than the misses it saves.
    if (++graph_reads_ == graph_->size() / 8 + 1) {
        graph_->read_all_entries();
        reserve(graph_->size());
    }
    if (!graph_->parent_positions(position, scratch_)) return false;
    times_[node] = graph_->commit_time_at(position);
    if (graph_->libgit2_reads_levels()) generations_[node] = graph_->recorded_level_at(position);
    levels_[node] = graph_->level_at(position).value_or(0);
    for (std::uint32_t& parent : scratch_) parent = node_at(parent);
    set_parents(node, scratch_);
    return true;
}

// The cached nodes hold no libgit2 level: libgit2's walks order these commits by time.
bool CommitNodes::read_from_cache(std::uint32_t node) {
    std::uint32_t at = cached_positions_[node];
    if (at == none || !cached_->is_read(at)) return false;
    times_[node] = cached_->time(at);
    levels_[node] = cached_->level(at);
    scratch_.clear();
    // With a graph, a parent may be one of its commits, which must stay the one node it has.
    for (std::uint32_t parent : cached_->parents_at(at))
        scratch_.push_back(graph_ ? node_of(cached_->id(parent)) : node_at_cached(parent));
    set_parents(node, scratch_);
    return true;
}

// From the packs when they hold the commit plainly, else through libgit2 (loose objects, deltas,
// alternates).
bool CommitNodes::read_from_object(std::uint32_t node) {
    if (!packs_) packs_ = PackedCommits::open(repo_);
    const git_oid id = id_of(node);
    std::optional<CommitHeader> header = packs_->read(id);
    bool from_pack = header.has_value();
    if (!header) {
        git_odb* odb = nullptr;
        if (git_repository_odb(&odb, repo_) < 0) {
            git_error_clear();
            return false;
        }
        auto read = read_commit_header(odb, id);
        git_odb_free(odb);
        if (!read) {
            git_error_clear();
            return false;
        }
        header = std::move(*read);
    }
    times_[node] = header->committer_time;
    std::vector<std::uint32_t> parent_nodes;
    for (const git_oid& parent : header->parents) parent_nodes.push_back(node_of(parent));
    set_parents(node, parent_nodes);
    // A delta libgit2 read stands in a pack as surely as a whole commit does.
    states_[node] = from_pack || packs_->holds(id) ? State::ReadFromPack : State::Read;
    return true;
}

bool CommitNodes::present(const git_oid& id) const {
    return commits_present(repo_, graph_ ? &*graph_ : nullptr, std::span(&id, 1));
}

bool CommitNodes::read(std::uint32_t node) {
    if (states_[node] != State::Unread) return states_[node] != State::Unreadable;
    if (read_from_graph(node) || read_from_cache(node)) {
        states_[node] = State::Read;
        return true;
    }
    if (read_from_object(node)) return true;
    states_[node] = State::Unreadable;
    met_unreadable_ = true;
    return false;
}

// The nodes as the merge reads them.
class CommitNodes::ReadFromPacks final : public ReadCommits {
public:
    explicit ReadFromPacks(const CommitNodes& nodes) : nodes_(nodes) {}
    std::uint32_t node_count() const override { return nodes_.size(); }
    bool is_read(std::uint32_t node) const override { return nodes_.states_[node] == State::ReadFromPack; }
    const git_oid& id(std::uint32_t node) const override { return nodes_.ids_[node]; }
    std::int64_t time(std::uint32_t node) const override { return nodes_.times_[node]; }
    std::span<const std::uint32_t> parents(std::uint32_t node) const override { return nodes_.parents(node); }
    std::uint32_t known_level(std::uint32_t node) const override { return nodes_.levels_[node]; }

private:
    const CommitNodes& nodes_;
};

void CommitNodes::cache_read_commits() && {
    // Only commits read from the packs are cached: the file is trusted while those packs remain,
    // and a loose object may be pruned without any pack changing.
    std::size_t from_packs = std::count(states_.begin(), states_.end(), State::ReadFromPack);
    if (from_packs < least_commits_to_keep || !may_cache_commit_nodes(repo_)) return;
    // The merge names parents by id, some of them the graph's.
    for (std::uint32_t node = 0; node < size(); ++node)
        if (positions_[node] != none) ids_[node] = graph_->id_at(positions_[node]);
    // What found the nodes is not needed to merge them.
    index_ = NodeIndex{};
    std::vector<std::uint32_t>().swap(node_of_position_);
    std::vector<std::uint32_t>().swap(node_of_cached_);
    std::vector<std::uint32_t>().swap(positions_);
    std::vector<std::uint32_t>().swap(cached_positions_);
    std::vector<std::uint32_t>().swap(generations_);
    auto table = merge_commit_nodes(cached_.get(), ReadFromPacks(*this), git_repository_commondir(repo_),
                                    packs_->pack_names());
    // Gone before the table is encoded, which holds it twice for a moment.
    std::vector<git_oid>().swap(ids_);
    std::vector<State>().swap(states_);
    std::vector<std::int64_t>().swap(times_);
    std::vector<std::uint32_t>().swap(levels_);
    std::vector<std::uint32_t>().swap(parent_begin_);
    std::vector<std::uint32_t>().swap(parent_end_);
    std::vector<std::uint32_t>().swap(parents_);
    cached_.reset();
    cache_commit_nodes(repo_, std::move(table));
}

}  // namespace morvik::git
