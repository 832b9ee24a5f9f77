// The commits an exploration still has to visit, newest first: the order of a std::priority_queue
// of (commit time, node) pairs, with the newest entry kept beside the heap. Down a line of commits
// each parent is the next to come out, so it never enters the heap.
#pragma once

#include <cstdint>
#include <optional>
#include <queue>
#include <utility>

namespace morvik::git {

class NewestFirstQueue {
public:
    using Entry = std::pair<std::int64_t, std::uint32_t>;  // commit time, node

    bool empty() const { return !front_ && heap_.empty(); }

    void push(Entry entry) {
        if (!front_) {
            front_ = entry;
            return;
        }
        if (*front_ < entry) std::swap(entry, *front_);
        heap_.push(entry);
    }

    // The greatest entry, left in place; the queue must not be empty.
    Entry top() const {
        if (front_ && (heap_.empty() || heap_.top() < *front_)) return *front_;
        return heap_.top();
    }

    // The greatest entry; the queue must not be empty.
    Entry pop() {
        if (front_ && (heap_.empty() || heap_.top() < *front_)) {
            Entry entry = *front_;
            front_.reset();
            return entry;
        }
        Entry entry = heap_.top();
        heap_.pop();
        return entry;
    }

private:
    std::optional<Entry> front_;
    std::priority_queue<Entry> heap_;
};

}  // namespace morvik::git
