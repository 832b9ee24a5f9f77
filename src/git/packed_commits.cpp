// Reading commits from pack files: the index (version 2) finds the entry, the entry's header
// gives its type and size, and zlib inflates the commit.
#include "git/packed_commits.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/file_descriptor.hpp"

namespace morvik::git {
namespace {

constexpr std::size_t hash_size = GIT_OID_RAWSZ;
constexpr std::size_t index_header = 8;
constexpr std::size_t fanout_size = 256 * 4;
constexpr int entry_commit = 1;
constexpr std::uint64_t largest_commit = 64 << 20;  // beyond it, a damaged size: leave it to libgit2
constexpr std::size_t chunk = 1024;                 // input handed to zlib at a time
constexpr std::size_t block_size = 64 << 10;        // what one read of the pack brings in
constexpr std::size_t kept_blocks = 64;

std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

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
        Block& block = blocks_.size() < kept_blocks ? blocks_.emplace_back() : blocks_[next_++ % kept_blocks];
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
    void* map = MAP_FAILED;
    std::size_t size = 0;
    std::uint32_t count = 0;
    const unsigned char* fanout = nullptr;
    const unsigned char* ids = nullptr;
    const unsigned char* offsets = nullptr;
    const unsigned char* large_offsets = nullptr;
    std::size_t large_count = 0;
    FileDescriptor data;
    std::unique_ptr<BlockReader> reader;

    ~Pack() {
        if (map != MAP_FAILED) munmap(map, size);
    }

    std::optional<std::uint64_t> offset_of(const git_oid& id) const {
        std::uint32_t low = id.id[0] == 0 ? 0 : be32(fanout + 4 * (id.id[0] - 1));
        std::uint32_t high = be32(fanout + 4 * id.id[0]);
        if (low > high || high > count) return std::nullopt;
        while (low < high) {
            std::uint32_t middle = low + (high - low) / 2;
            int order = std::memcmp(ids + std::size_t{middle} * hash_size, id.id, hash_size);
            if (order == 0) return offset_at(middle);
            if (order < 0)
                low = middle + 1;
            else
                high = middle;
        }
        return std::nullopt;
    }

    std::optional<std::uint64_t> offset_at(std::uint32_t index) const {
        std::uint32_t small = be32(offsets + std::size_t{index} * 4);
        if (!(small & 0x80000000)) return small;
        std::size_t at = small & 0x7fffffff;
        if (at >= large_count) return std::nullopt;
        const unsigned char* p = large_offsets + at * 8;
        return (std::uint64_t{be32(p)} << 32) | be32(p + 4);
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
    FileDescriptor fd{::open(index_file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (!fd.is_open()) return nullptr;
    struct stat info {};
    if (fstat(fd.get(), &info) != 0 ||
        info.st_size < static_cast<off_t>(index_header + fanout_size + 2 * hash_size))
        return nullptr;
    auto pack = std::make_unique<Pack>();
    pack->size = static_cast<std::size_t>(info.st_size);
    pack->map = mmap(nullptr, pack->size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (pack->map == MAP_FAILED) return nullptr;
    const auto* b = static_cast<const unsigned char*>(pack->map);
    if (std::memcmp(b, "\377tOc", 4) != 0 || be32(b + 4) != 2) return nullptr;
    pack->fanout = b + index_header;
    pack->count = be32(pack->fanout + 255 * 4);
    std::size_t fixed = index_header + fanout_size + std::size_t{pack->count} * (hash_size + 4 + 4);
    std::size_t trailer = 2 * hash_size;
    if (fixed + trailer > pack->size || (pack->size - fixed - trailer) % 8 != 0) return nullptr;
    pack->ids = pack->fanout + fanout_size;
    pack->offsets = pack->ids + std::size_t{pack->count} * (hash_size + 4);  // after the checksums
    pack->large_offsets = b + fixed;
    pack->large_count = (pack->size - fixed - trailer) / 8;
    auto data_file = index_file;
    data_file.replace_extension(".pack");
    pack->data = FileDescriptor{::open(data_file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (!pack->data.is_open()) return nullptr;
    pack->reader = std::make_unique<BlockReader>(pack->data.get());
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
