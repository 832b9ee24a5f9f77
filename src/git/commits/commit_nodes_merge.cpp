// Merging by sorted ids: every id of both sides gets a position, then each position takes its
// entry from the side that read the commit.
#include "git/commits/commit_nodes_merge.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace morvik::git {
namespace {

constexpr std::uint32_t none = UINT32_MAX;

bool id_less(const git_oid& a, const git_oid& b) {
    return std::memcmp(a.id, b.id, GIT_OID_RAWSZ) < 0;
}

bool id_equal(const git_oid& a, const git_oid& b) {
    return git_oid_equal(&a, &b);
}

// The earlier ids are sorted already: only the new ones are sorted, then the two merged, so that
// a fetch's few commits do not cost a sort of the whole history.
std::vector<git_oid> all_ids(const CommitNodesTable* earlier, const ReadCommits& read) {
    std::vector<git_oid> added(read.ids);
    added.insert(added.end(), read.parents.begin(), read.parents.end());
    std::sort(added.begin(), added.end(), id_less);
    added.erase(std::unique(added.begin(), added.end(), id_equal), added.end());
    if (!earlier) return added;
    std::vector<git_oid> ids;
    ids.reserve(earlier->ids.size() + added.size());
    std::set_union(earlier->ids.begin(), earlier->ids.end(), added.begin(), added.end(),
                   std::back_inserter(ids), id_less);
    return ids;
}

// Where each earlier id stands among the merged ones: both lists are sorted.
std::vector<std::uint32_t> merged_positions(const CommitNodesTable& earlier,
                                            const std::vector<git_oid>& ids) {
    std::vector<std::uint32_t> at(earlier.size());
    std::uint32_t j = 0;
    for (std::uint32_t i = 0; i < earlier.size(); ++i) {
        while (!id_equal(ids[j], earlier.ids[i])) ++j;
        at[i] = j;
    }
    return at;
}

// Levels of the read commits whose every parent has one, depth first without recursion: a
// history of a million commits in a line would overflow the stack.
void work_out_levels(CommitNodesTable& table) {
    enum : std::uint8_t { unvisited, open, done };
    std::vector<std::uint8_t> visit(table.size(), unvisited);
    std::vector<std::uint32_t> stack;
    for (std::uint32_t start = 0; start < table.size(); ++start) {
        if (visit[start] != unvisited) continue;
        stack.push_back(start);
        while (!stack.empty()) {
            std::uint32_t at = stack.back();
            if (visit[at] == done || !table.read[at]) {
                visit[at] = done;
                stack.pop_back();
                continue;
            }
            if (visit[at] == unvisited) {
                visit[at] = open;
                for (std::uint32_t parent : table.parents_at(at))
                    if (visit[parent] == unvisited) stack.push_back(parent);
                continue;
            }
            // Every parent done: a parent still open would be a cycle, which leaves the level unknown.
            std::uint32_t level = 1;
            for (std::uint32_t parent : table.parents_at(at)) {
                std::uint32_t parent_level = visit[parent] == done ? table.levels[parent] : 0;
                level = parent_level == 0 || level == 0 ? 0 : std::max(level, parent_level + 1);
            }
            table.levels[at] = level;
            visit[at] = done;
            stack.pop_back();
        }
    }
}

}  // namespace

CommitNodesTable merge_commit_nodes(const CommitNodesTable* earlier, const ReadCommits& read,
                                    const std::string& common, const std::vector<std::string>& packs) {
    CommitNodesTable table;
    table.common = common;
    table.packs = earlier ? earlier->packs : std::vector<std::string>{};
    for (const auto& pack : packs)
        if (std::find(table.packs.begin(), table.packs.end(), pack) == table.packs.end())
            table.packs.push_back(pack);
    table.ids = all_ids(earlier, read);
    table.index_ids();
    std::uint32_t n = table.size();
    std::vector<std::uint32_t> from_earlier(n, none), from_read(n, none);
    std::vector<std::uint32_t> earlier_at =
        earlier ? merged_positions(*earlier, table.ids) : std::vector<std::uint32_t>{};
    for (std::uint32_t i = 0; i < earlier_at.size(); ++i) from_earlier[earlier_at[i]] = i;
    for (std::uint32_t i = 0; i < read.ids.size(); ++i) from_read[*table.position(read.ids[i])] = i;
    table.read.assign(n, 0);
    table.times.assign(n, 0);
    table.levels.assign(n, 0);
    // Levels the graph gave the parents, for the commits read above it.
    for (std::size_t i = 0; i < read.parents.size(); ++i)
        if (read.parent_levels[i] != 0)
            table.levels[*table.position(read.parents[i])] = read.parent_levels[i];
    table.parent_starts.assign(1, 0);
    for (std::uint32_t at = 0; at < n; ++at) {
        if (std::uint32_t r = from_read[at]; r != none) {
            table.read[at] = 1;
            table.times[at] = read.times[r];
            for (std::uint32_t p = read.parent_starts[r]; p < read.parent_starts[r + 1]; ++p)
                table.parents.push_back(*table.position(read.parents[p]));
        } else if (std::uint32_t e = from_earlier[at]; e != none) {
            table.read[at] = earlier->read[e];
            table.times[at] = earlier->times[e];
            table.levels[at] = std::max(table.levels[at], earlier->levels[e]);
            for (std::uint32_t parent : earlier->parents_at(e)) table.parents.push_back(earlier_at[parent]);
        }
        table.parent_starts.push_back(static_cast<std::uint32_t>(table.parents.size()));
    }
    work_out_levels(table);
    return table;
}

}  // namespace morvik::git
