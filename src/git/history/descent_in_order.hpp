// Descent from one commit read off the log's sorted history: children stand before their parents
// there, so one pass over the commits above the commit tells which of them descend from it, and a
// first-parent line from any of them is followed in memory, without reading a commit object.
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "git/history/history_order.hpp"

namespace morvik::git {

class DescentInOrder {
public:
    // Costs the commits that stand above `commit` in `order`; none descend when it is not there.
    DescentInOrder(const HistoryOrder& order, const git_oid& commit);

    // Where each tip stands in the order, when it is the commit or stands above it (only those
    // can hold it), else none; one pass for all of them.
    std::vector<std::optional<std::uint32_t>> indices_of(std::span<const git_oid> tips) const;
    bool descends(std::uint32_t index) const { return index < descends_.size() && descends_[index] != 0; }

    // Following first parents from `tip` (which descends): whether the line meets the commit, else
    // the oldest commit of the line that descends from it, the merge that brought it in. The end
    // is kept for every commit passed, so branches whose lines join cost the shared part once.
    struct LineEnd {
        bool meets_commit = false;
        std::uint32_t oldest_descendant = 0;
    };
    LineEnd line_end(std::uint32_t tip);

    const git_oid& id(std::uint32_t index) const { return order_.ids[index]; }

private:
    const HistoryOrder& order_;
    std::optional<std::uint32_t> commit_;
    std::vector<std::uint8_t> descends_;  // for the commits above the commit, by their index
    std::vector<std::uint32_t> ends_;     // the line end met from each, once followed; the
                                          // commit's own index when the line meets it
};

}  // namespace morvik::git
