// The shared commit nodes: the graph's positions map straight to nodes, other commits by id.
#include "git/commit_nodes.hpp"

#include "git/commit_header.hpp"
#include "git/commit_presence.hpp"

namespace morvik::git {
namespace {

// Marks a graph position that has no node yet, and equally a node that has no graph position.
constexpr std::uint32_t none = UINT32_MAX;

}  // namespace

CommitNodes::CommitNodes(git_repository* repo) : repo_(repo), graph_(CommitGraph::open(repo)) {
    // One slot for each commit in the graph; nodes are made only when a position is first asked
    // for.
    if (graph_) node_of_position_.assign(graph_->size(), none);
}

// Gives the next free number and grows every column by one entry, so that a node indexes them all
// alike. It does not look for an existing node: callers must have done so, or one commit would get
// two.
std::uint32_t CommitNodes::add(const git_oid& id, std::uint32_t position) {
    auto node = static_cast<std::uint32_t>(ids_.size());
    ids_.push_back(id);
    // The graph's commits are found by position, the rest by id.
    if (position != none)
        node_of_position_[position] = node;
    else
        index_.insert(node, ids_);
    positions_.push_back(position);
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
    // Kept by id too: the same tips are asked for again and again, and the graph's search by id
    // costs more than the map.
    if (graph_)
        if (auto at = graph_->position(id)) {
            // The commit may already have a node, made by position while a child was read. Going
            // through node_at reuses it, and only the entry by id is new.
            std::uint32_t node = node_at(*at);
            index_.insert(node, ids_);
            return node;
        }
    return add(id, none);
}

std::uint32_t CommitNodes::node_at(std::uint32_t position) {
    std::uint32_t node = node_of_position_[position];
    return node != none ? node : add(graph_->id_at(position), position);
}

// Returns false before any column is written, so read can fall back to the object with the node
// still untouched.
bool CommitNodes::read_from_graph(std::uint32_t node) {
    std::uint32_t position = positions_[node];
    if (position == none || !graph_->parent_positions(position, scratch_)) return false;
    times_[node] = graph_->commit_time_at(position);
    if (graph_->libgit2_reads_levels()) generations_[node] = graph_->recorded_level_at(position);
    // Zero stands for a level the graph does not give.
    levels_[node] = graph_->level_at(position).value_or(0);
    // Parents lie in one shared array, each node holding a range of it: with 5 entries there
    // already, a merge of two gets begin 5 and end 7. node_at may add nodes meanwhile but does not
    // touch this array, so the range stays unbroken.
    parent_begin_[node] = static_cast<std::uint32_t>(parents_.size());
    for (std::uint32_t parent : scratch_) {
        std::uint32_t parent_node = node_at(parent);
        parents_.push_back(parent_node);
    }
    parent_end_[node] = static_cast<std::uint32_t>(parents_.size());
    return true;
}

// From the packs when they hold the commit plainly, else through libgit2 (loose objects, deltas,
// alternates).
bool CommitNodes::read_from_object(std::uint32_t node) {
    // Opened at the first commit the graph cannot give, so a walk the graph covers never opens the
    // packs.
    if (!packs_) packs_ = PackedCommits::open(repo_);
    std::optional<CommitHeader> header = packs_->read(ids_[node]);
    if (!header) {
        git_odb* odb = nullptr;
        if (git_repository_odb(&odb, repo_) < 0) {
            git_error_clear();
            return false;
        }
        auto read = read_commit_header(odb, ids_[node]);
        // Freed before the result is looked at, so neither outcome leaks it.
        git_odb_free(odb);
        if (!read) {
            git_error_clear();
            return false;
        }
        header = std::move(*read);
    }
    // Only the time and the parents are set here; generation and level keep the zero that add gave
    // them.
    times_[node] = header->committer_time;
    std::vector<std::uint32_t> parent_nodes;
    for (const git_oid& parent : header->parents) parent_nodes.push_back(node_of(parent));
    parent_begin_[node] = static_cast<std::uint32_t>(parents_.size());
    parents_.insert(parents_.end(), parent_nodes.begin(), parent_nodes.end());
    parent_end_[node] = static_cast<std::uint32_t>(parents_.size());
    return true;
}

bool CommitNodes::present(const git_oid& id) const {
    return commits_present(repo_, graph_ ? &*graph_ : nullptr, std::span(&id, 1));
}

// Each node is tried once: a failure is remembered like a success and not repeated, and
// met_unreadable_ stays set from the first failure on. A node's time, levels and parents mean
// something only after this has returned true.
bool CommitNodes::read(std::uint32_t node) {
    if (states_[node] != State::Unread) return states_[node] == State::Read;
    bool read = read_from_graph(node) || read_from_object(node);
    states_[node] = read ? State::Read : State::Unreadable;
    met_unreadable_ = met_unreadable_ || !read;
    return read;
}

}  // namespace morvik::git
