// Linear probing on the ids' first bytes, which a hash function already spread.
#include "git/commits/node_index.hpp"

#include <cstring>

namespace morvik::git {
namespace {

// Stores only node numbers and reads each id back from the caller's list, so that list must keep
// every inserted id at its node's place. An insert grows the table first if needed, then probes
// for a free slot. A look-up follows the same probe path until the id or a free slot ends it.
constexpr std::uint32_t empty_slot = UINT32_MAX;

std::size_t hash_of(const git_oid& id) {
    std::uint64_t h;
    std::memcpy(&h, id.id, sizeof h);
    return static_cast<std::size_t>(h);
}

}  // namespace

std::optional<std::uint32_t> NodeIndex::find(const git_oid& id, const std::vector<git_oid>& ids) const {
    if (slots_.empty()) return std::nullopt;
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash_of(id) & mask;; i = (i + 1) & mask) {
        std::uint32_t node = slots_[i];
        if (node == empty_slot) return std::nullopt;
        if (git_oid_equal(&ids[node], &id)) return node;
    }
}

void NodeIndex::insert(std::uint32_t node, const std::vector<git_oid>& ids) {
    // At most half full, so that a probe ends soon.
    if (2 * (count_ + 1) > slots_.size()) grow(ids);
    place(node, ids);
    ++count_;
}

void NodeIndex::place(std::uint32_t node, const std::vector<git_oid>& ids) {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = hash_of(ids[node]) & mask;
    while (slots_[i] != empty_slot) i = (i + 1) & mask;
    slots_[i] = node;
}

// The first insert makes 64 slots; the 33rd, since 66 > 64, makes 128. Doubling keeps size - 1
// usable as a mask, and the wider mask can move a node, so each is placed again.
void NodeIndex::grow(const std::vector<git_oid>& ids) {
    std::vector<std::uint32_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, empty_slot);
    for (std::uint32_t node : old)
        if (node != empty_slot) place(node, ids);
}

}  // namespace morvik::git
