// The file of commit nodes cached in the data folder for one repository: each commit's parents,
// committer time and topological level, which its id fixes for good, so that a later start of
// the program reads them at once instead of from the objects. Our own compact binary form:
// a header naming the repository and the pack files the commits came from, the sorted ids, the
// fixed-size fields by column, the parents as positions in the id table, and a checksum. Each
// column starts on a multiple of 8 bytes, so that the file is read in place where it is mapped.
#pragma once

#include <git2.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvik::git {

// The nodes by position, ids sorted, as a new file is built. A commit met only as a parent is
// listed unread: its id (and its level, when known) without parents or time.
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
};

// The file's bytes.
std::string encode_commit_nodes(const CommitNodesTable& table);

// The nodes a file holds, read where its bytes are (a mapping of the file): nothing is copied but
// the header, so a history of millions of commits costs the page cache, not the heap. Every
// position handed out was checked against the columns' lengths when the file was opened.
class CommitNodesView {
public:
    // The nodes `bytes` hold, or none when they are damaged, cut short or of another version.
    // `keep` holds the bytes for as long as the view (and its copies) live.
    static std::optional<CommitNodesView> open(std::string_view bytes, std::shared_ptr<const void> keep);
    // The same over bytes the view keeps itself.
    static std::optional<CommitNodesView> of_bytes(std::string bytes);

    const std::string& common() const { return header_->common; }
    const std::vector<std::string>& packs() const { return header_->packs; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(ids_.size()); }
    std::span<const git_oid> ids() const { return ids_; }
    const git_oid& id(std::uint32_t at) const { return ids_[at]; }
    bool is_read(std::uint32_t at) const { return read_[at] != 0; }
    std::int64_t time(std::uint32_t at) const { return times_[at]; }
    std::uint32_t level(std::uint32_t at) const { return levels_[at]; }
    std::span<const std::uint32_t> parents_at(std::uint32_t at) const {
        return parents_.subspan(parent_starts_[at], parent_starts_[at + 1] - parent_starts_[at]);
    }
    // The position of an id, or none.
    std::optional<std::uint32_t> position(const git_oid& id) const;
    // The bytes the view reads.
    std::size_t file_size() const { return file_size_; }

private:
    struct Header {
        std::string common;
        std::vector<std::string> packs;
        std::array<std::uint32_t, 257> fanout{};  // positions of the first id of each first byte
    };
    std::shared_ptr<const void> keep_;
    std::shared_ptr<const Header> header_;
    std::span<const git_oid> ids_;
    std::span<const std::uint8_t> read_;
    std::span<const std::int64_t> times_;
    std::span<const std::uint32_t> levels_;
    std::span<const std::uint32_t> parent_starts_;
    std::span<const std::uint32_t> parents_;
    std::size_t file_size_ = 0;
};

}  // namespace morvik::git
