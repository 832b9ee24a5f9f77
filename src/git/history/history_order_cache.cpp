// The cached sorted histories and the process's one cache of them.
#include "git/history/history_order_cache.hpp"

#include <algorithm>
#include <cstring>

#include "core/locked.hpp"

namespace morvik::git {
namespace {

// About 37 bytes a commit: three histories of a million commits, or one of three million. Only
// the repositories moved between last keep theirs: a later page of another one sorts again.
constexpr std::size_t cached_bytes = 112ull << 20;

// A poisoned cache only costs speed: every call then sorts afresh.
Locked<HistoryOrderCache>& shared_cache() {
    static Locked<HistoryOrderCache> shared{"history cache", HistoryOrderCache{cached_bytes}};
    return shared;
}

}  // namespace

bool HistoryKey::operator==(const HistoryKey& other) const {
    auto same_ids = [](const std::vector<git_oid>& a, const std::vector<git_oid>& b) {
        return a.size() == b.size() &&
               (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(git_oid)) == 0);
    };
    return repository == other.repository && same_ids(pushes, other.pushes) &&
           graph_files == other.graph_files && shallow == other.shallow;
}

HistoryOrderCache::Found HistoryOrderCache::find(const HistoryKey& key) {
    auto found =
        std::ranges::find_if(entries_, [&](const Entry& e) { return e.key.repository == key.repository; });
    if (found == entries_.end()) return {};
    if (!(found->key == key)) {
        // The history moved on: this order will not answer again, but its commits may serve.
        Found earlier{nullptr, found->key.shallow == key.shallow ? found->order : nullptr};
        entries_.erase(found);
        return earlier;
    }
    std::rotate(found, found + 1, entries_.end());
    return {entries_.back().order, nullptr};
}

std::size_t HistoryOrderCache::bytes_of(const HistoryKey& key, const HistoryOrder& order) {
    return key.repository.capacity() + key.pushes.capacity() * sizeof(git_oid) +
           key.graph_files.capacity() * sizeof(CommitGraph::FileStamp) + key.shallow.capacity() +
           order.ids.capacity() * sizeof(git_oid) + order.parent_starts.capacity() * sizeof(std::uint32_t) +
           order.parents.capacity() * sizeof(std::uint32_t) + order.times.capacity() * sizeof(std::int64_t);
}

void HistoryOrderCache::keep(HistoryKey key, std::shared_ptr<const HistoryOrder> order) {
    std::erase_if(entries_, [&](const Entry& e) { return e.key.repository == key.repository; });
    std::size_t bytes = bytes_of(key, *order);
    if (bytes > max_bytes_) return;
    std::size_t total = bytes;
    for (const Entry& e : entries_) total += e.bytes;
    while (total > max_bytes_) {
        total -= entries_.front().bytes;
        entries_.erase(entries_.begin());
    }
    entries_.push_back({std::move(key), std::move(order), bytes});
}

void HistoryOrderCache::clear() {
    entries_.clear();
}

HistoryOrderCache::Found find_cached_history(const HistoryKey& key) {
    auto cache = shared_cache().lock();
    return cache ? (*cache)->find(key) : HistoryOrderCache::Found{};
}

void cache_history(HistoryKey key, std::shared_ptr<const HistoryOrder> order) {
    if (auto cache = shared_cache().lock()) (*cache)->keep(std::move(key), std::move(order));
}

void forget_cached_histories() {
    if (auto cache = shared_cache().lock()) (*cache)->clear();
}

}  // namespace morvik::git
