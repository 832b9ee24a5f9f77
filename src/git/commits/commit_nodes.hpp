// The commits one call asks about, read once into memory and shared by every walk of that call:
// parents and committer times from the commit-graph where it holds the commit, else from the
// commit nodes cached on disk, else from the pack files or the object, and each commit's level as
// libgit2's walks see it.
#pragma once

#include <git2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/give_back_memory.hpp"
#include "git/commits/commit_graph.hpp"
#include "git/commits/commit_node_cache.hpp"
#include "git/commits/graph_lanes.hpp"
#include "git/commits/node_index.hpp"
#include "git/commits/packed_commits.hpp"

namespace morvik::git {

class CommitNodes {
public:
    explicit CommitNodes(git_repository* repo);

    // The node of a commit id, added unread the first time.
    std::uint32_t node_of(const git_oid& id);

    // Reads the commit's parents, time and level once; false when it cannot be read (not a
    // commit, missing, beyond a shallow clone's edge), when it counts as having no parents.
    bool read(std::uint32_t node);

    // Valid until the next read of another node.
    std::span<const std::uint32_t> parents(std::uint32_t node) const {
        return {parents_.data() + parent_begin_[node], parents_.data() + parent_end_[node]};
    }
    std::int64_t time(std::uint32_t node) const { return times_[node]; }
    // The commit-graph's level when libgit2 reads the graph, else 0, as in libgit2's walks.
    std::uint32_t generation(std::uint32_t node) const { return generations_[node]; }
    // The commit's topological level where the commit-graph or the cached nodes record it, whatever
    // libgit2 reads; else 0. A commit's level is above each of its parents'.
    std::uint32_t level(std::uint32_t node) const { return levels_[node]; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(ids_.size()); }
    // Whether the commit is there to be read: the commit-graph holds it, or the object database.
    // An answer cached for commits that are gone is not theirs any more.
    bool present(const git_oid& id) const;
    // Whether a commit met so far could not be read: an answer worked out on these nodes may then
    // change once it arrives, and is not cached.
    bool met_unreadable() const { return met_unreadable_; }

    // Writes the cached nodes file anew when this call read enough commits from the pack files that
    // neither the commit-graph nor the file held, so that the next start of the program need not.
    // The last use of the nodes: they are let go as the file is made, so that a history of
    // millions of commits is not held twice.
    void cache_read_commits() &&;

private:
    class ReadFromPacks;
    enum class State : std::uint8_t { Unread, Read, ReadFromPack, Unreadable };
    std::uint32_t add(const git_oid& id, std::uint32_t position, std::uint32_t cached_position);
    std::uint32_t node_at(std::uint32_t position);
    std::uint32_t node_at_cached(std::uint32_t cached_position);
    git_oid id_of(std::uint32_t node) const;
    void reserve(std::size_t count);
    bool read_from_graph(std::uint32_t node);
    bool read_from_cache(std::uint32_t node);
    bool read_from_object(std::uint32_t node);
    void set_parents(std::uint32_t node, std::span<const std::uint32_t> parent_nodes);

    // First: it gives the memory of the members after it back once they are gone.
    GivesBackMemory gives_back_;
    git_repository* repo_;
    std::optional<CommitGraph> graph_;
    std::shared_ptr<const CommitNodesView> cached_;
    std::optional<PackedCommits> packs_;
    // Commits outside the graph, and the graph's commits once asked for by id.
    NodeIndex index_;
    std::vector<std::uint32_t> node_of_position_;  // by graph position, or none
    std::vector<std::uint32_t> node_of_cached_;    // by position in the cached nodes, or none
    std::vector<git_oid> ids_;                     // of the graph's commits only those asked for by id
    std::vector<std::uint32_t> positions_;         // in the graph, or none
    std::vector<std::uint32_t> cached_positions_;  // in the cached nodes, or none
    std::vector<State> states_;
    std::vector<std::int64_t> times_;
    std::vector<std::uint32_t> generations_;
    std::vector<std::uint32_t> levels_;
    std::vector<std::uint32_t> parent_begin_, parent_end_;
    std::vector<std::uint32_t> parents_;
    std::vector<std::uint32_t> scratch_;
    std::uint32_t graph_reads_ = 0;  // entries read from the graph
    bool met_unreadable_ = false;
};

}  // namespace morvik::git
