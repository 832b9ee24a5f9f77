// Encoding the commit nodes file: the header, then the columns, each after its length.
#include "git/commits/commit_nodes_file.hpp"

#include <algorithm>
#include <cstring>

#include "git/base/cache_file_bytes.hpp"

namespace morvik::git {
namespace {

constexpr std::string_view magic = "MORVIKCN";
constexpr std::uint32_t version = 1;
constexpr std::uint32_t no_position = UINT32_MAX;

bool id_less(const git_oid& a, const git_oid& b) {
    return std::memcmp(a.id, b.id, GIT_OID_RAWSZ) < 0;
}

// What the readers of the table rely on: sorted distinct ids, columns of one length, parent
// offsets rising within the parents, parent positions inside the table.
bool is_sound(const CommitNodesTable& table) {
    std::size_t n = table.ids.size();
    if (table.read.size() != n || table.times.size() != n || table.levels.size() != n ||
        table.parent_starts.size() != n + 1 || table.parent_starts.front() != 0 ||
        table.parent_starts.back() != table.parents.size())
        return false;
    for (std::size_t i = 1; i < n; ++i)
        if (!id_less(table.ids[i - 1], table.ids[i])) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (table.parent_starts[i] > table.parent_starts[i + 1]) return false;
    return std::all_of(table.parents.begin(), table.parents.end(), [n](std::uint32_t p) { return p < n; });
}

}  // namespace

void CommitNodesTable::index_ids() {
    std::uint32_t at = 0;
    for (unsigned byte = 0; byte < 256; ++byte) {
        fanout_[byte] = at;
        while (at < ids.size() && ids[at].id[0] == byte) ++at;
    }
    fanout_[256] = at;
}

std::optional<std::uint32_t> CommitNodesTable::position(const git_oid& id) const {
    auto first = ids.begin() + fanout_[id.id[0]];
    auto last = ids.begin() + fanout_[id.id[0] + 1];
    auto found = std::lower_bound(first, last, id, id_less);
    if (found == last || !git_oid_equal(&*found, &id)) return std::nullopt;
    return static_cast<std::uint32_t>(found - ids.begin());
}

std::string encode_commit_nodes(const CommitNodesTable& table) {
    CacheFileWriter out(magic, version);
    out.text(table.common);
    out.number(static_cast<std::uint32_t>(table.packs.size()));
    for (const auto& pack : table.packs) out.text(pack);
    out.number(table.size());
    out.number(static_cast<std::uint32_t>(table.parents.size()));
    out.raw(table.ids.data(), table.ids.size() * GIT_OID_RAWSZ);
    out.column(table.read);
    out.column(table.times);
    out.column(table.levels);
    out.column(table.parent_starts);
    out.column(table.parents);
    return std::move(out).sealed();
}

std::optional<CommitNodesTable> decode_commit_nodes(std::string_view bytes) {
    auto in = CacheFileReader::open(bytes, magic, version);
    if (!in) return std::nullopt;
    std::uint32_t pack_count = 0, count = 0, parent_count = 0;
    CommitNodesTable table;
    if (!in->text(table.common) || !in->number(pack_count) || !in->could_hold(pack_count, 4))
        return std::nullopt;
    for (std::uint32_t i = 0; i < pack_count; ++i)
        if (!in->text(table.packs.emplace_back())) return std::nullopt;
    if (!in->number(count) || !in->number(parent_count) || count == no_position ||
        !in->could_hold(count, GIT_OID_RAWSZ))
        return std::nullopt;
    table.ids.resize(count);
    if (!in->raw(table.ids.data(), std::size_t{count} * GIT_OID_RAWSZ) || !in->column(table.read, count) ||
        !in->column(table.times, count) || !in->column(table.levels, count) ||
        !in->column(table.parent_starts, std::size_t{count} + 1) ||
        !in->column(table.parents, parent_count) || !in->at_end() || !is_sound(table))
        return std::nullopt;
    table.index_ids();
    return table;
}

}  // namespace morvik::git
