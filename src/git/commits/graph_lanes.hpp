// Graph lanes of the history view: which column each commit's dot takes and which lines end at
// it, leave it towards its parents, or pass it by. Commits are given newest first, in walk order.
#pragma once

#include <git2.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

namespace morvik::git {

struct LaneRecord {
    std::uint64_t lane = 0;
    std::vector<std::uint64_t> incoming;  // lines from children ending here, ascending
    std::vector<std::uint64_t> outgoing;  // lines towards the parents, in parent order, no repeats
    std::vector<std::uint64_t> through;   // lines passing this row, ascending
    friend bool operator==(const LaneRecord&, const LaneRecord&) = default;
};

struct OidHash {
    std::size_t operator()(const git_oid& id) const;
};
struct OidEqual {
    bool operator()(const git_oid& a, const git_oid& b) const { return git_oid_equal(&a, &b); }
};

// The lane slots of one computation: each free or waiting for one commit. Slots are appended and
// never removed, so an index names one column throughout.
class GraphLanes {
public:
    // The next commit's lane record; its parents in parent order.
    LaneRecord assign(const git_oid& commit, std::span<const git_oid> parents);
    // The same step for a commit whose row is not shown: the slots change alike, but no lists
    // are built, so it costs a few look-ups however many lanes are open.
    void pass(const git_oid& commit, std::span<const git_oid> parents);
    // How many slots exist: 1 + the largest index any record held so far, or 0.
    std::uint64_t slot_count() const { return waiting_for_.size(); }

private:
    // Steps shared by assign and pass; fills the record's lists only when given one.
    void step(const git_oid& commit, std::span<const git_oid> parents, LaneRecord* record);
    std::uint32_t append_free_slot();
    void wait(std::uint32_t slot, const git_oid& commit);
    void free_slot(std::uint32_t slot);

    std::vector<std::optional<git_oid>> waiting_for_;  // by slot index
    std::set<std::uint32_t> free_;                     // free slots, lowest first
    // For each awaited commit, the slots waiting for it, ascending.
    std::unordered_map<git_oid, std::vector<std::uint32_t>, OidHash, OidEqual> waiters_;
};

}  // namespace morvik::git
