// Sorted histories cached between calls, one per repository, so that a later page of the log costs
// only its rows. An entry answers only a call with the same key: the same start points pushed
// in the same order, the same commit-graph files and the same shallow list. A change drops the
// entry, but the sort that replaces it may still take its commits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "git/commits/commit_graph.hpp"
#include "git/history/history_order.hpp"

namespace morvik::git {

struct HistoryKey {
    std::string repository;                           // the common folder
    std::vector<git_oid> pushes;                      // the start points, in push order
    std::vector<CommitGraph::FileStamp> graph_files;  // none without a graph
    std::string shallow;                              // the shallow file's text
    bool operator==(const HistoryKey& other) const;
};

// Sorted histories of at most `max_bytes` bytes together, across repositories; the least recently
// used go first.
class HistoryOrderCache {
public:
    explicit HistoryOrderCache(std::size_t max_bytes) : max_bytes_(max_bytes) {}

    struct Found {
        std::shared_ptr<const HistoryOrder> same;     // cached under exactly this key
        std::shared_ptr<const HistoryOrder> earlier;  // else one of the repository with the same
                                                      // shallow list, now dropped: its commits
                                                      // still serve a new sort
    };
    Found find(const HistoryKey& key);
    // Keeps the order, in place of any other of the same repository; one too large is not cached.
    void keep(HistoryKey key, std::shared_ptr<const HistoryOrder> order);
    void clear();
    // What an entry holds on the heap.
    static std::size_t bytes_of(const HistoryKey& key, const HistoryOrder& order);

private:
    struct Entry {
        HistoryKey key;
        std::shared_ptr<const HistoryOrder> order;
        std::size_t bytes = 0;
    };
    std::size_t max_bytes_;
    std::vector<Entry> entries_;  // most recently used last
};

// The process's cache, shared by every call (safe across threads).
HistoryOrderCache::Found find_cached_history(const HistoryKey& key);
void cache_history(HistoryKey key, std::shared_ptr<const HistoryOrder> order);
void forget_cached_histories();

}  // namespace morvik::git
