// The file of commit nodes cached in the data folder for one repository: each commit's parents,
// committer time and topological level, which its id fixes for good, so that a later start of
// the program reads them at once instead of from the objects. Our own compact binary form:
// a header naming the repository and the pack files the commits came from, the sorted ids, the
// fixed-size fields by column, the parents as positions in the id table, and a checksum.
#pragma once

#include <git2.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvik::git {

// The nodes by position, ids sorted. A commit met only as a parent is listed unread: its id (and
// its level, when known) without parents or time.
struct CommitNodesTable {
    std::string common;              // the common git folder the commits are of
    std::vector<std::string> packs;  // names of the pack files the read commits came from
    std::vector<git_oid> ids;
    std::vector<std::uint8_t> read;  // 1 when the parents and time below are the commit's
    std::vector<std::int64_t> times;
    std::vector<std::uint32_t> levels;            // 1 for a root, above every parent's; 0 when unknown
    std::vector<std::uint32_t> parent_starts{0};  // ids.size() + 1 offsets into `parents`
    std::vector<std::uint32_t> parents;

    std::uint32_t size() const { return static_cast<std::uint32_t>(ids.size()); }
    std::span<const std::uint32_t> parents_at(std::uint32_t position) const {
        return {parents.data() + parent_starts[position], parents.data() + parent_starts[position + 1]};
    }
    // The position of an id, or none; index_ids() must have been called since the ids changed.
    std::optional<std::uint32_t> position(const git_oid& id) const;
    void index_ids();

private:
    std::array<std::uint32_t, 257> fanout_{};  // positions of the first id of each first byte
};

// The file's bytes.
std::string encode_commit_nodes(const CommitNodesTable& table);

// The table the bytes hold, or none when they are damaged, cut short or of another version.
std::optional<CommitNodesTable> decode_commit_nodes(std::string_view bytes);

}  // namespace morvik::git
