// libgit2's binary heap (pqueue.c): the same inserts and pops give the same order, also among
// items its comparison holds equal, which only its sift steps order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvik::git {

// `Compare(a, b)` answers as libgit2's comparisons do: positive when a comes after b.
template <typename Compare>
class Libgit2Heap {
public:
    explicit Libgit2Heap(Compare compare) : compare_(compare) {}

    bool empty() const { return items_.empty(); }

    void insert(std::uint32_t item) {
        items_.push_back(item);
        std::size_t at = items_.size() - 1;
        while (at > 0) {
            std::size_t parent = (at - 1) >> 1;
            if (compare_(items_[parent], item) <= 0) break;
            items_[at] = items_[parent];
            at = parent;
        }
        items_[at] = item;
    }

    std::uint32_t pop() {
        std::uint32_t top = items_.front();
        std::uint32_t moved = items_.back();
        items_.pop_back();
        if (items_.empty()) return top;
        std::size_t at = 0;
        for (;;) {
            std::size_t kid = 2 * at + 1;
            if (kid >= items_.size()) break;
            if (kid + 1 < items_.size() && compare_(items_[kid], items_[kid + 1]) > 0) ++kid;
            if (compare_(moved, items_[kid]) <= 0) break;
            items_[at] = items_[kid];
            at = kid;
        }
        items_[at] = moved;
        return top;
    }

private:
    Compare compare_;
    std::vector<std::uint32_t> items_;
};

// git_commit_list_time_cmp: positive when a is older than b.
inline int libgit2_time_compare(std::int64_t a, std::int64_t b) {
    return a < b ? 1 : a > b ? -1 : 0;
}

}  // namespace morvik::git
