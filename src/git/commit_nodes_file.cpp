// Encoding the commit nodes file: little-endian numbers, lengths before texts and columns, and a
// checksum of everything before it at the end, which a torn or damaged file fails.
#include "git/commit_nodes_file.hpp"

#include <algorithm>
#include <cstring>

namespace morvik::git {
namespace {

constexpr std::string_view magic = "MORVIKCN";
constexpr std::uint32_t version = 1;
// Kept out of the range of valid positions, so a table may not have this many rows.
constexpr std::uint32_t no_position = UINT32_MAX;

// A multiply-and-rotate hash over 8-byte words: it only has to notice damage and torn writes,
// and it must cost little beside reading the file.
std::uint64_t checksum(std::string_view bytes) {
    // The length goes into the starting value, so it counts as well as the bytes.
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ bytes.size();
    std::size_t at = 0;
    // Whole words first, then the rest byte by byte: 20 bytes make two words and four single
    // bytes.
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        // Copied, because the text need not be aligned for an 8-byte read.
        std::memcpy(&word, bytes.data() + at, 8);
        h = (h ^ word) * 0xff51afd7ed558ccdULL;
        h ^= h >> 29;
    }
    for (; at < bytes.size(); ++at) h = (h ^ static_cast<unsigned char>(bytes[at])) * 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 32);
}

// Builds the file in one string. take must come last: it appends the checksum and moves the string
// out.
class Writer {
public:
    template <class T>
    void number(T value) {
        unsigned char bytes[sizeof(T)];
        // Lowest byte first whatever the machine's own order: a 16-bit 0x0102 is written as 02 01.
        for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
        out_.append(reinterpret_cast<const char*>(bytes), sizeof(T));
    }
    void text(std::string_view text) {
        number(static_cast<std::uint32_t>(text.size()));
        out_.append(text);
    }
    template <class T>
    void column(const std::vector<T>& values) {
        // No count is written with a column; the reader has to know it from the numbers stored
        // earlier.
        for (const T& value : values) number(value);
    }
    void raw(const void* data, std::size_t size) { out_.append(static_cast<const char*>(data), size); }
    std::string take() {
        // Summed before it is appended, so the checksum covers everything but itself.
        std::uint64_t sum = checksum(out_);
        number(sum);
        return std::move(out_);
    }

private:
    std::string out_;
};

// Reads in the order Writer wrote. Each read first checks the bytes left, so at_ never passes the
// end and the subtractions cannot wrap. After a failed read the reader is not to be used further,
// since text may already have stepped over its length.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    template <class T>
    bool number(T& value) {
        if (bytes_.size() - at_ < sizeof(T)) return false;
        // Put together unsigned and cast back at the end, so negative values come through the
        // shifts intact.
        std::make_unsigned_t<T> read = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            read |= std::make_unsigned_t<T>{static_cast<unsigned char>(bytes_[at_ + i])} << (8 * i);
        value = static_cast<T>(read);
        at_ += sizeof(T);
        return true;
    }
    bool text(std::string& value) {
        std::uint32_t size = 0;
        if (!number(size) || bytes_.size() - at_ < size) return false;
        value.assign(bytes_.substr(at_, size));
        at_ += size;
        return true;
    }
    template <class T>
    bool column(std::vector<T>& values, std::size_t count) {
        // Dividing avoids the overflow that count times size could have, and checking before the
        // resize keeps a false count from claiming memory: 20 bytes left hold two 8-byte values,
        // so a count of 3 is refused.
        if ((bytes_.size() - at_) / sizeof(T) < count) return false;
        values.resize(count);
        for (T& value : values) number(value);
        return true;
    }
    bool raw(void* data, std::size_t size) {
        if (bytes_.size() - at_ < size) return false;
        std::memcpy(data, bytes_.data() + at_, size);
        at_ += size;
        return true;
    }
    bool at_end() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

bool id_less(const git_oid& a, const git_oid& b) {
    return std::memcmp(a.id, b.id, GIT_OID_RAWSZ) < 0;
}

// What the readers of the table rely on: sorted distinct ids, columns of one length, parent
// offsets rising within the parents, parent positions inside the table.
bool is_sound(const CommitNodesTable& table) {
    std::size_t n = table.ids.size();
    // The size test has to precede front and back: it proves that parent_starts has at least one
    // entry. For two commits where only the first has a parent, the starts are 0, 1, 1.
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

// Entry b becomes the number of ids whose first byte is below b, so the ids starting with b run
// from entry b up to entry b + 1. First bytes 00, 00, 02 give 0, 2, 2, 3 and then 3 to the end. It
// needs sorted ids and must run again whenever they change.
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
    // Only ids sharing the first byte are searched. The end is tested before the id is compared,
    // as there may be nothing there to read.
    auto found = std::lower_bound(first, last, id, id_less);
    if (found == last || !git_oid_equal(&*found, &id)) return std::nullopt;
    return static_cast<std::uint32_t>(found - ids.begin());
}

// The order of these writes is the format, and decode_commit_nodes reads the same order, so a
// change here needs one there and a new version. Soundness is not checked here: an unsound table
// is written but refused when decoded.
std::string encode_commit_nodes(const CommitNodesTable& table) {
    Writer out;
    out.raw(magic.data(), magic.size());
    out.number(version);
    out.text(table.common);
    out.number(static_cast<std::uint32_t>(table.packs.size()));
    for (const auto& pack : table.packs) out.text(pack);
    out.number(table.size());
    out.number(static_cast<std::uint32_t>(table.parents.size()));
    // One block copy, which relies on git_oid being nothing but its raw bytes.
    out.raw(table.ids.data(), table.ids.size() * GIT_OID_RAWSZ);
    out.column(table.read);
    out.column(table.times);
    out.column(table.levels);
    out.column(table.parent_starts);
    out.column(table.parents);
    return out.take();
}

std::optional<CommitNodesTable> decode_commit_nodes(std::string_view bytes) {
    // Anything shorter cannot hold the magic and the 8-byte checksum, and the subtraction below
    // would wrap.
    if (bytes.size() < magic.size() + 8) return std::nullopt;
    std::string_view body = bytes.substr(0, bytes.size() - 8);
    Reader trailer(bytes.substr(body.size()));
    std::uint64_t sum = 0;
    if (!trailer.number(sum) || sum != checksum(body)) return std::nullopt;
    if (body.substr(0, magic.size()) != magic) return std::nullopt;
    Reader in(body.substr(magic.size()));
    std::uint32_t read_version = 0, pack_count = 0, count = 0, parent_count = 0;
    CommitNodesTable table;
    if (!in.number(read_version) || read_version != version || !in.text(table.common) ||
        !in.number(pack_count))
        return std::nullopt;
    // The list grows only as names are read, each taking at least 4 bytes, so a false count ends
    // where the bytes do.
    for (std::uint32_t i = 0; i < pack_count; ++i)
        if (!in.text(table.packs.emplace_back())) return std::nullopt;
    if (!in.number(count) || !in.number(parent_count) || count == no_position) return std::nullopt;
    // The ids are resized before raw checks the length, so the count is bounded first: with
    // 20-byte ids, a body of 1,000 bytes allows at most 50.
    if (body.size() / GIT_OID_RAWSZ < count) return std::nullopt;
    table.ids.resize(count);
    // The last two tests refuse leftover bytes and a table that breaks the rules its readers index
    // by; is_sound runs once all columns are filled.
    if (!in.raw(table.ids.data(), std::size_t{count} * GIT_OID_RAWSZ) || !in.column(table.read, count) ||
        !in.column(table.times, count) || !in.column(table.levels, count) ||
        !in.column(table.parent_starts, std::size_t{count} + 1) || !in.column(table.parents, parent_count) ||
        !in.at_end() || !is_sound(table))
        return std::nullopt;
    // The first-byte index is not stored in the file, and position depends on it.
    table.index_ids();
    return table;
}

}  // namespace morvik::git
