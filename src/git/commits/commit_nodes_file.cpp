// Encoding the commit nodes file: the header, then the columns, each after padding to 8 bytes;
// reading it is checking it, then pointing into it.
#include "git/commits/commit_nodes_file.hpp"

#include <algorithm>
#include <cstring>

#include "git/base/cache_file_bytes.hpp"

namespace morvik::git {
namespace {

constexpr std::string_view magic = "MORVIKCN";
// open() is given this same number, so a change to the header's fields or the columns needs a new
// one, or files written before would be read by the wrong layout.
constexpr std::uint32_t version = 2;
constexpr std::uint32_t no_position = UINT32_MAX;
constexpr std::size_t column_alignment = 8;

// Unsigned byte order, which keeps ids with the same first byte together: the fanout and the
// search in position() both rest on it.
bool id_less(const git_oid& a, const git_oid& b) {
    return std::memcmp(a.id, b.id, GIT_OID_RAWSZ) < 0;
}

// What the readers of the nodes rely on: sorted distinct ids, parent offsets rising within the
// parents, parent positions inside the table.
bool is_sound(std::span<const git_oid> ids, std::span<const std::uint32_t> parent_starts,
              std::span<const std::uint32_t> parents) {
    std::size_t n = ids.size();
    // One offset more than there are ids closes the last entry's range: {0, 2, 2, 3} gives three
    // entries with 2, 0 and 1 parents. With no ids the single offset must be 0 and the parents
    // empty. The length is tested first, so front() and back() are not called on an empty span.
    if (parent_starts.size() != n + 1 || parent_starts.front() != 0 || parent_starts.back() != parents.size())
        return false;
    for (std::size_t i = 1; i < n; ++i)
        if (!id_less(ids[i - 1], ids[i])) return false;
    // With both ends fixed above, offsets that never fall stay within the parents, so parents_at()
    // can slice without a check of its own.
    for (std::size_t i = 0; i < n; ++i)
        if (parent_starts[i] > parent_starts[i + 1]) return false;
    return std::all_of(parents.begin(), parents.end(), [n](std::uint32_t p) { return p < n; });
}

template <class T>
void padded_column(CacheFileWriter& out, const std::vector<T>& values) {
    // Three 20-byte ids starting at offset 64 end at 124, so 4 bytes of padding put the next
    // column at 128.
    out.align(column_alignment);
    out.raw(values.data(), values.size() * sizeof(T));
}

template <class T>
bool padded_column(CacheFileReader& in, std::span<const T>& values, std::size_t count) {
    return in.align(column_alignment) && in.in_place(values, count);
}

}  // namespace

std::string encode_commit_nodes(const CommitNodesTable& table) {
    static_assert(std::endian::native == std::endian::little, "the columns are written as they stand");
    CacheFileWriter out(magic, version);
    out.text(table.common);
    out.number(static_cast<std::uint32_t>(table.packs.size()));
    for (const auto& pack : table.packs) out.text(pack);
    out.number(table.size());
    out.number(static_cast<std::uint32_t>(table.parents.size()));
    // open() reads the columns in this same order and takes their lengths from the two counts
    // above.
    padded_column(out, table.ids);
    padded_column(out, table.read);
    padded_column(out, table.times);
    padded_column(out, table.levels);
    padded_column(out, table.parent_starts);
    padded_column(out, table.parents);
    return std::move(out).sealed();
}

std::optional<CommitNodesView> CommitNodesView::open(std::string_view bytes,
                                                     std::shared_ptr<const void> keep) {
    auto in = CacheFileReader::open(bytes, magic, version);
    if (!in) return std::nullopt;
    auto header = std::make_shared<Header>();
    std::uint32_t pack_count = 0, count = 0, parent_count = 0;
    if (!in->text(header->common) || !in->number(pack_count) || !in->could_hold(pack_count, 4))
        return std::nullopt;
    for (std::uint32_t i = 0; i < pack_count; ++i)
        if (!in->text(header->packs.emplace_back())) return std::nullopt;
    if (!in->number(count) || !in->number(parent_count) || count == no_position) return std::nullopt;
    CommitNodesView view;
    // The soundness check stands last because it needs the columns in place; bytes left over after
    // the parents also turn the file away.
    if (!padded_column(*in, view.ids_, count) || !padded_column(*in, view.read_, count) ||
        !padded_column(*in, view.times_, count) || !padded_column(*in, view.levels_, count) ||
        !padded_column(*in, view.parent_starts_, std::size_t{count} + 1) ||
        !padded_column(*in, view.parents_, parent_count) || !in->at_end() ||
        !is_sound(view.ids_, view.parent_starts_, view.parents_))
        return std::nullopt;
    // One pass over the sorted ids: first bytes 0, 0, 2 give fanout[0] = 0, fanout[1] = 2,
    // fanout[2] = 2 and 3 from there on, so byte 1 has the empty range 2 to 2.
    std::uint32_t at = 0;
    for (unsigned byte = 0; byte < 256; ++byte) {
        header->fanout[byte] = at;
        while (at < count && view.ids_[at].id[0] == byte) ++at;
    }
    header->fanout[256] = at;
    view.header_ = std::move(header);
    view.keep_ = std::move(keep);
    view.file_size_ = bytes.size();
    return view;
}

std::optional<CommitNodesView> CommitNodesView::of_bytes(std::string bytes) {
    // The string reaches its final place before open() points into it: moving a short string
    // afterwards would move its bytes too.
    auto kept = std::make_shared<const std::string>(std::move(bytes));
    return open(*kept, kept);
}

std::optional<std::uint32_t> CommitNodesView::position(const git_oid& id) const {
    auto first = ids_.begin() + header_->fanout[id.id[0]];
    // Byte 255 ends at fanout[256], the count of ids.
    auto last = ids_.begin() + header_->fanout[id.id[0] + 1];
    auto found = std::lower_bound(first, last, id, id_less);
    // lower_bound gives the first id not below the one sought, which may be a different id.
    if (found == last || !git_oid_equal(&*found, &id)) return std::nullopt;
    return static_cast<std::uint32_t>(found - ids_.begin());
}

}  // namespace morvik::git
