// Lane assignment, one commit at a time in walk order.
#include "git/commits/graph_lanes.hpp"

#include <algorithm>
#include <cstring>

namespace morvik::git {

std::size_t OidHash::operator()(const git_oid& id) const {
    // Object ids are already uniformly spread; their first bytes make a good hash.
    std::size_t h = 0;
    std::memcpy(&h, id.id, sizeof h);
    return h;
}

LaneRecord GraphLanes::assign(const git_oid& commit, std::span<const git_oid> parents) {
    LaneRecord record;
    step(commit, parents, &record);
    return record;
}

void GraphLanes::pass(const git_oid& commit, std::span<const git_oid> parents) {
    step(commit, parents, nullptr);
}

void GraphLanes::step(const git_oid& commit, std::span<const git_oid> parents, LaneRecord* record) {
    std::vector<std::uint32_t> incoming;
    if (auto found = waiters_.find(commit); found != waiters_.end()) {
        incoming = std::move(found->second);
        waiters_.erase(found);
    }
    std::uint32_t lane = 0;
    if (!incoming.empty())
        lane = incoming.front();
    else if (!free_.empty())
        lane = *free_.begin();  // stays free until its first parent takes it
    else
        lane = append_free_slot();
    if (record) {
        record->lane = lane;
        record->incoming.assign(incoming.begin(), incoming.end());
        // Every slot waiting for another commit passes by; those waiting for this one end here.
        for (std::uint32_t slot = 0; slot < waiting_for_.size(); ++slot)
            if (waiting_for_[slot] && !git_oid_equal(&*waiting_for_[slot], &commit))
                record->through.push_back(slot);
    }
    for (std::uint32_t slot : incoming) free_slot(slot);
    for (std::size_t i = 0; i < parents.size(); ++i) {
        const git_oid& parent = parents[i];
        std::uint32_t slot = 0;
        if (auto found = waiters_.find(parent); found != waiters_.end())
            slot = found->second.front();  // join the line already running to this parent
        else if (i == 0)
            slot = lane;
        else
            slot = free_.empty() ? append_free_slot() : *free_.begin();
        wait(slot, parent);
        if (record && std::ranges::find(record->outgoing, slot) == record->outgoing.end())
            record->outgoing.push_back(slot);
    }
}

std::uint32_t GraphLanes::append_free_slot() {
    auto slot = static_cast<std::uint32_t>(waiting_for_.size());
    waiting_for_.emplace_back();
    free_.insert(slot);
    return slot;
}

void GraphLanes::wait(std::uint32_t slot, const git_oid& commit) {
    if (waiting_for_[slot]) return;  // joined: it waits for this commit already
    waiting_for_[slot] = commit;
    free_.erase(slot);
    auto& slots = waiters_[commit];
    slots.insert(std::ranges::upper_bound(slots, slot), slot);
}

void GraphLanes::free_slot(std::uint32_t slot) {
    waiting_for_[slot].reset();
    free_.insert(slot);
}

}  // namespace morvik::git
