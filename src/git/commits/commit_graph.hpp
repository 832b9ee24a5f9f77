// A repository's commit-graph files as a quick source of commit parents: git writes them beside
// the objects (objects/info/commit-graph, or a chain of split files under
// objects/info/commit-graphs/), and reading parents there costs no object look-up.
#pragma once

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "git/base/file_stamp.hpp"

namespace morvik::git {

class CommitGraph {
public:
    // The repository's graph, or none when it has none or it cannot be read as a whole (a
    // damaged or foreign file is left to the object look-ups). Both generation versions serve.
    static std::optional<CommitGraph> open(git_repository* repo);

    // The commit's parents in order, or false when the graph does not hold the commit (newer
    // than the graph, or an entry that does not read sound).
    bool parents(const git_oid& commit, std::vector<git_oid>& out) const;

    // The commit's topological level (1 for a root, above all its parents' otherwise), or none
    // when the graph does not hold the commit or left its level uncomputed or capped.
    std::optional<std::uint32_t> generation(const git_oid& commit) const;

    // Positions number the graph's commits 0 to size() - 1, base layer first; a commit's parents
    // always stand in its own layer or a lower one, so a walk over positions needs no id look-up.
    std::uint32_t size() const;
    std::optional<std::uint32_t> position(const git_oid& commit) const;
    const git_oid& id_at(std::uint32_t position) const;
    // The parents' positions in parent order, or false when the entry does not read sound.
    bool parent_positions(std::uint32_t position, std::vector<std::uint32_t>& out) const;
    // Asks the processor to fetch the entry at a position, which a walk reads soon.
    void prefetch(std::uint32_t position) const;
    // The committer time the graph records (34 bits, as git writes it).
    std::int64_t commit_time_at(std::uint32_t position) const;
    // The level at a position, as generation() gives it.
    std::optional<std::uint32_t> level_at(std::uint32_t position) const;
    // The level field as recorded, 0 (uncomputed) and the cap included.
    std::uint32_t recorded_level_at(std::uint32_t position) const;

    // Reads every entry once, in file order, into memory that the look-ups by position read from
    // then on: a walk that goes on to meet most of the graph reads arrays it streamed instead of
    // the file at a random place per commit, each a miss of the processor's caches.
    void read_all_entries();

    // Whether libgit2 1.5.1's walks read this graph and order by its levels: it opens only the
    // single file and refuses one with chunks it does not know (git's generation data).
    bool libgit2_reads_levels() const;

    // What identifies the files read, so that a result computed from them can be cached until they change.
    using FileStamp = git::FileStamp;
    std::vector<FileStamp> file_stamps() const;

    struct Layer;
    CommitGraph(CommitGraph&&) noexcept;
    CommitGraph& operator=(CommitGraph&&) noexcept;
    ~CommitGraph();

private:
    CommitGraph() = default;
    const Layer* layer_of(std::uint32_t position) const;
    bool read_parent_positions(std::uint32_t position, std::vector<std::uint32_t>& out) const;
    std::uint32_t read_level_word(std::uint32_t position) const;
    std::int64_t read_commit_time(std::uint32_t position) const;

    // Every entry as read_all_entries left it, by position: the parents from starts[p] to
    // starts[p + 1], and whether they read sound.
    struct Entries {
        std::vector<std::uint32_t> starts;
        std::vector<std::uint32_t> parents;
        std::vector<std::uint8_t> sound;
        std::vector<std::int64_t> times;
        std::vector<std::uint32_t> level_words;
    };
    std::unique_ptr<Entries> entries_;
    std::vector<std::unique_ptr<Layer>> layers_;  // base first
    bool libgit2_reads_levels_ = false;
};

}  // namespace morvik::git
