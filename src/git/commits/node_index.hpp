// The nodes of commit ids, for histories of millions of commits: an open-addressing table of node
// numbers whose ids stand in the caller's list, 8 bytes a commit at most where a hash map
// of ids takes about 56.
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace morvik::git {

class NodeIndex {
public:
    // The node whose id in `ids` (by node number) is `id`.
    std::optional<std::uint32_t> find(const git_oid& id, const std::vector<git_oid>& ids) const;

    // Adds `node`, whose id is `ids[node]`; the id must not be in the index yet.
    void insert(std::uint32_t node, const std::vector<git_oid>& ids);

private:
    void place(std::uint32_t node, const std::vector<git_oid>& ids);
    void grow(const std::vector<git_oid>& ids);

    std::vector<std::uint32_t> slots_;  // node numbers; empty_slot where free
    std::size_t count_ = 0;
};

}  // namespace morvik::git
