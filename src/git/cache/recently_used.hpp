// A small store of values by key text, bounded: the most recently used keys only, the least
// recently used one let go when another comes. Safe across threads; a poisoned store keeps and
// finds nothing, so every call then computes its own answer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <utility>

#include "core/locked.hpp"

namespace morvik::git {

template <class Value>
class RecentlyUsed {
public:
    RecentlyUsed(std::string name, std::size_t capacity) : capacity_(capacity), entries_(std::move(name)) {}

    // A copy of the value remembered for `key`, which becomes the most recently used.
    std::optional<Value> find(const std::string& key) {
        auto entries = entries_.lock();
        if (!entries) return std::nullopt;
        auto& list = **entries;
        auto at = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == key; });
        if (at == list.end()) return std::nullopt;
        list.splice(list.begin(), list, at);
        return list.front().second;
    }

    // Keeps `value` for `key`, in place of what was remembered for it.
    void keep(std::string key, Value value) {
        auto entries = entries_.lock();
        if (!entries) return;
        auto& list = **entries;
        std::erase_if(list, [&](const auto& e) { return e.first == key; });
        list.emplace_front(std::move(key), std::move(value));
        if (list.size() > capacity_) list.pop_back();
    }

    void clear() {
        if (auto entries = entries_.lock()) (*entries)->clear();
    }

private:
    std::size_t capacity_;
    Locked<std::list<std::pair<std::string, Value>>> entries_;
};

}  // namespace morvik::git
