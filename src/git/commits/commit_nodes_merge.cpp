// Merging by sorted ids: every id of both sides gets a position, then each position takes its
// entry from the side that read the commit. Only node numbers and the merged table are made: at a
// fresh clone's first opening every commit of the history is merged.
#include "git/commits/commit_nodes_merge.hpp"

#include <algorithm>
#include <cstring>

namespace morvik::git {
namespace {

constexpr std::uint32_t none = UINT32_MAX;

bool id_less(const git_oid& a, const git_oid& b) {
    return std::memcmp(a.id, b.id, GIT_OID_RAWSZ) < 0;
}

std::uint64_t id_prefix(const git_oid& id) {
    std::uint64_t prefix = 0;
    for (int i = 0; i < 8; ++i) prefix = (prefix << 8) | id.id[i];
    return prefix;
}

// The nodes the table takes (each read commit and its parents), sorted by id: the sort moves the
// ids' first eight bytes beside the node number, and looks at the whole ids only on a tie.
std::vector<std::uint32_t> sorted_nodes(const ReadCommits& read) {
    std::vector<std::uint8_t> taken(read.node_count(), 0);
    for (std::uint32_t node = 0; node < read.node_count(); ++node) {
        if (!read.is_read(node)) continue;
        taken[node] = 1;
        for (std::uint32_t parent : read.parents(node)) taken[parent] = 1;
    }
    struct Keyed {
        std::uint64_t prefix;
        std::uint32_t node;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<std::size_t>(std::count(taken.begin(), taken.end(), 1)));
    for (std::uint32_t node = 0; node < read.node_count(); ++node)
        if (taken[node]) keyed.push_back({id_prefix(read.id(node)), node});
    std::vector<std::uint8_t>().swap(taken);
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : id_less(read.id(a.node), read.id(b.node));
    });
    std::vector<std::uint32_t> nodes;
    nodes.reserve(keyed.size());
    for (const Keyed& k : keyed) nodes.push_back(k.node);
    return nodes;
}

// Where each taken node and each earlier entry stands among the merged ids: both lists are
// sorted, an id on both sides takes one position.
struct Placement {
    std::vector<git_oid> ids;
    std::vector<std::uint32_t> of_node;     // by node number; none for a node not taken
    std::vector<std::uint32_t> of_earlier;  // by earlier position
};

Placement place(const CommitNodesView* earlier, const ReadCommits& read,
                const std::vector<std::uint32_t>& nodes) {
    Placement placed;
    std::uint32_t earlier_count = earlier ? earlier->size() : 0;
    placed.of_node.assign(read.node_count(), none);
    placed.of_earlier.assign(earlier_count, none);
    placed.ids.reserve(std::size_t{earlier_count} + nodes.size());
    std::size_t i = 0;
    std::uint32_t e = 0;
    while (i < nodes.size() || e < earlier_count) {
        auto at = static_cast<std::uint32_t>(placed.ids.size());
        bool from_read =
            i < nodes.size() && (e == earlier_count || !id_less(earlier->id(e), read.id(nodes[i])));
        bool from_earlier =
            e < earlier_count && (i == nodes.size() || !id_less(read.id(nodes[i]), earlier->id(e)));
        placed.ids.push_back(from_read ? read.id(nodes[i]) : earlier->id(e));
        if (from_read) placed.of_node[nodes[i++]] = at;
        if (from_earlier) placed.of_earlier[e++] = at;
    }
    return placed;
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

CommitNodesTable merge_commit_nodes(const CommitNodesView* earlier, const ReadCommits& read,
                                    const std::string& common, const std::vector<std::string>& packs) {
    CommitNodesTable table;
    table.common = common;
    table.packs = earlier ? earlier->packs() : std::vector<std::string>{};
    for (const auto& pack : packs)
        if (std::find(table.packs.begin(), table.packs.end(), pack) == table.packs.end())
            table.packs.push_back(pack);
    std::vector<std::uint32_t> nodes = sorted_nodes(read);
    Placement placed = place(earlier, read, nodes);
    table.ids = std::move(placed.ids);
    std::uint32_t n = table.size();
    table.read.assign(n, 0);
    table.times.assign(n, 0);
    table.levels.assign(n, 0);
    table.parent_starts.assign(1, 0);
    table.parent_starts.reserve(std::size_t{n} + 1);
    // The positions rise with both lists, so one more pass of both meets each position in turn.
    std::size_t i = 0;
    std::uint32_t e = 0;
    for (std::uint32_t at = 0; at < n; ++at) {
        std::uint32_t node = i < nodes.size() && placed.of_node[nodes[i]] == at ? nodes[i++] : none;
        std::uint32_t from = e < placed.of_earlier.size() && placed.of_earlier[e] == at ? e++ : none;
        if (node != none) table.levels[at] = read.known_level(node);
        if (node != none && read.is_read(node)) {
            table.read[at] = 1;
            table.times[at] = read.time(node);
            for (std::uint32_t parent : read.parents(node)) table.parents.push_back(placed.of_node[parent]);
        } else if (from != none) {
            table.read[at] = earlier->is_read(from);
            table.times[at] = earlier->time(from);
            table.levels[at] = std::max(table.levels[at], earlier->level(from));
            for (std::uint32_t parent : earlier->parents_at(from))
                table.parents.push_back(placed.of_earlier[parent]);
        }
        table.parent_starts.push_back(static_cast<std::uint32_t>(table.parents.size()));
    }
    work_out_levels(table);
    return table;
}

}  // namespace morvik::git
