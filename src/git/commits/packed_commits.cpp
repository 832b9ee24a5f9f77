// Reading commits from pack files: the index (version 2) finds the entry, the entry's header
// gives its type and size, and zlib inflates the commit.
#include "git/commits/packed_commits.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/file_descriptor.hpp"
#include "git/base/object_id_table.hpp"

namespace morvik::git {
namespace {

constexpr std::size_t hash_size = GIT_OID_RAWSZ;
constexpr std::size_t index_header = 8;
constexpr std::size_t fanout_size = 256 * 4;
constexpr int entry_commit = 1;
constexpr std::uint64_t largest_commit = 64 << 20;  // beyond it, a damaged size: leave it to libgit2
constexpr std::size_t chunk = 1024;                 // input handed to zlib at a time
constexpr std::size_t block_size = 64 << 10;        // what one read of the pack brings in
constexpr std::size_t cached_blocks = 64;

}  // namespace

// One zlib stream for every commit read, reset between them, since setting one up costs more
// than inflating a small commit.
struct PackedCommits::Inflater {
    z_stream z{};
    bool ready = false;
    Inflater() { ready = inflateInit(&z) == Z_OK; }
    ~Inflater() {
        if (ready) inflateEnd(&z);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

// The last blocks read of a pack: a walk meets commits in about the order git stored them (newest
// first, or each beside its trees), so most commits lie in a block read for the one before.
class BlockReader {
public:
    explicit BlockReader(int fd) : fd_(fd) {}

    // Copies up to `length` bytes at `offset`; answers how many, 0 at the end or on failure.
    std::size_t read(std::uint64_t offset, unsigned char* out, std::size_t length) {
        std::uint64_t start = offset - offset % block_size;
        const Block* block = block_at(start);
        if (!block || offset - start >= block->bytes.size()) return 0;
        std::size_t available = block->bytes.size() - static_cast<std::size_t>(offset - start);
        std::size_t copied = std::min(length, available);
        std::memcpy(out, block->bytes.data() + (offset - start), copied);
        return copied;
    }

private:
    struct Block {
        std::uint64_t start = 0;
        std::vector<unsigned char> bytes;
    };

    const Block* block_at(std::uint64_t start) {
        for (std::size_t i = 0; i < blocks_.size(); ++i)
            if (blocks_[i].start == start) return &blocks_[i];
        Block& block =
            blocks_.size() < cached_blocks ? blocks_.emplace_back() : blocks_[next_++ % cached_blocks];
        block.start = start;
        block.bytes.resize(block_size);
        ssize_t got = pread(fd_, block.bytes.data(), block_size, static_cast<off_t>(start));
        block.bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return &block;
    }

    int fd_;
    std::vector<Block> blocks_;
    std::size_t next_ = 0;  // the block to reuse next once all are taken
};

// One pack: its index mapped and checked once, its data read in blocks, so that reading a
// million scattered commits does not keep the pages of a large pack resident.
struct PackedCommits::Pack {
    MappedFile index;
    std::string name{};  // of the pack file
    IdTable table{};
    const unsigned char* offsets = nullptr;
    const unsigned char* large_offsets = nullptr;
    std::size_t large_count = 0;
    FileDescriptor data{};
    std::unique_ptr<BlockReader> reader{};

    std::optional<std::uint64_t> offset_of(const git_oid& id) const {
        auto index = table.find(id);
        if (!index) return std::nullopt;
        return offset_at(*index);
    }

    std::optional<std::uint64_t> offset_at(std::uint32_t index) const {
        std::uint32_t small = read_be32(offsets + std::size_t{index} * 4);
        if (!(small & 0x80000000)) return small;
        std::size_t at = small & 0x7fffffff;
        if (at >= large_count) return std::nullopt;
        return read_be64(large_offsets + at * 8);
    }

    // The type of a plain entry at the offset (the pack's numbers are libgit2's), or none.
    std::optional<git_object_t> plain_type_at(std::uint64_t offset) const {
        unsigned char first = 0;
        if (pread(data.get(), &first, 1, static_cast<off_t>(offset)) != 1) return std::nullopt;
        int type = (first >> 4) & 7;
        if (type < GIT_OBJECT_COMMIT || type > GIT_OBJECT_TAG) return std::nullopt;
        return static_cast<git_object_t>(type);
    }

    // The inflated content of a plain commit entry at the offset, or none.
    std::optional<std::string> commit_at(std::uint64_t offset, Inflater& inflater) const {
        unsigned char in[chunk];
        std::size_t got = reader->read(offset, in, chunk);
        if (got == 0) return std::nullopt;
        // The entry header: type in bits 4-6 of the first byte, the size in 4 + 7n bits.
        std::size_t at = 0;
        unsigned char byte = in[at++];
        int type = (byte >> 4) & 7;
        std::uint64_t size = byte & 15;
        for (int shift = 4; byte & 0x80; shift += 7) {
            if (at >= got || shift > 57) return std::nullopt;
            byte = in[at++];
            size |= std::uint64_t{byte & 0x7fu} << shift;
        }
        if (type != entry_commit || size > largest_commit) return std::nullopt;
        return inflated(in, at, got, offset, size, inflater);
    }

    std::optional<std::string> inflated(unsigned char* in, std::size_t at, std::size_t got,
                                        std::uint64_t offset, std::uint64_t size, Inflater& inflater) const {
        if (!inflater.ready || inflateReset(&inflater.z) != Z_OK) return std::nullopt;
        std::string out(size, '\0');
        z_stream& z = inflater.z;
        z.next_in = in + at;
        z.avail_in = static_cast<uInt>(got - at);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        int rc = Z_OK;
        for (;;) {
            rc = inflate(&z, Z_FINISH);
            if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR) || z.avail_out == 0) break;
            if (z.avail_in != 0) break;  // stuck with input left: damaged
            offset += got;
            std::size_t more = reader->read(offset, in, chunk);
            if (more == 0) break;
            got = more;
            z.next_in = in;
            z.avail_in = static_cast<uInt>(got);
        }
        std::size_t produced = out.size() - z.avail_out;
        if (rc != Z_STREAM_END || produced != size) return std::nullopt;
        return out;
    }
};

namespace {

using Pack = PackedCommits::Pack;

// Maps the index and checks what look-ups rely on; opens the pack beside it.
std::unique_ptr<Pack> open_pack(const std::filesystem::path& index_file) {
    auto mapped = MappedFile::open(index_file, index_header + fanout_size + 2 * hash_size);
    if (!mapped) return nullptr;
    auto pack = std::unique_ptr<Pack>(new Pack{std::move(*mapped)});
    const unsigned char* b = pack->index.bytes();
    std::size_t size = pack->index.size();
    if (std::memcmp(b, "\377tOc", 4) != 0 || read_be32(b + 4) != 2) return nullptr;
    pack->table.fanout = b + index_header;
    pack->table.count = read_be32(pack->table.fanout + 255 * 4);
    std::size_t fixed = index_header + fanout_size + std::size_t{pack->table.count} * (hash_size + 4 + 4);
    std::size_t trailer = 2 * hash_size;
    if (fixed + trailer > size || (size - fixed - trailer) % 8 != 0) return nullptr;
    pack->table.ids = pack->table.fanout + fanout_size;
    pack->offsets =
        pack->table.ids + std::size_t{pack->table.count} * (hash_size + 4);  // after the checksums
    pack->large_offsets = b + fixed;
    pack->large_count = (size - fixed - trailer) / 8;
    auto data_file = index_file;
    data_file.replace_extension(".pack");
    pack->data = FileDescriptor{::open(data_file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    struct stat info {};
    if (!pack->data.is_open() || ::fstat(pack->data.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    pack->reader = std::make_unique<BlockReader>(pack->data.get());
    pack->name = data_file.filename().string();
    return pack;
}

}  // namespace

PackedCommits::PackedCommits(PackedCommits&&) noexcept = default;
PackedCommits& PackedCommits::operator=(PackedCommits&&) noexcept = default;
PackedCommits::~PackedCommits() = default;

PackedCommits PackedCommits::open(git_repository* repo) {
    PackedCommits reader;
    std::error_code error;
    auto folder = std::filesystem::path(git_repository_commondir(repo)) / "objects" / "pack";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".idx")
            if (auto pack = open_pack(entry.path())) reader.packs_.push_back(std::move(pack));
    return reader;
}

bool PackedCommits::holds(const git_oid& id) const {
    return std::any_of(packs_.begin(), packs_.end(),
                       [&](const auto& pack) { return pack->table.find(id).has_value(); });
}

std::optional<git_object_t> PackedCommits::stored_type(const git_oid& id) const {
    for (const auto& pack : packs_)
        if (auto offset = pack->offset_of(id)) return pack->plain_type_at(*offset);
    return std::nullopt;
}

std::vector<std::string> PackedCommits::pack_names() const {
    std::vector<std::string> names;
    for (const auto& pack : packs_) names.push_back(pack->name);
    return names;
}

std::optional<CommitHeader> PackedCommits::read(const git_oid& id) {
    if (!inflater_) inflater_ = std::make_unique<Inflater>();
    for (const auto& pack : packs_) {
        auto offset = pack->offset_of(id);
        if (!offset) continue;
        auto content = pack->commit_at(*offset, *inflater_);
        if (!content) return std::nullopt;
        return parse_commit_header(*content);
    }
    return std::nullopt;
}

}  // namespace morvik::git
