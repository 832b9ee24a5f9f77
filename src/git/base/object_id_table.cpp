// Big-endian numbers, fan-out look-ups and read-only mappings of git's object files.
#include "git/base/object_id_table.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "core/file_descriptor.hpp"

namespace morvik::git {

// Finds ids by binary search within the range the fan-out gives for their first byte, and provides
// the move-only mapping that such tables can be read through. A table only borrows its pointers,
// so the bytes must stay mapped while it is used.
std::optional<std::uint32_t> IdTable::find(const git_oid& id) const {
    // Entry b counts the ids whose first byte is at most b. For first byte 2, with entry 1 at 5
    // and entry 2 at 9, the search covers indexes 5 to 8; byte 0 has no entry before it and starts
    // at 0.
    std::uint32_t low = id.id[0] == 0 ? 0 : read_be32(fanout + 4 * (id.id[0] - 1));
    std::uint32_t high = read_be32(fanout + 4 * id.id[0]);
    // Keeps a damaged fan-out from sending the reads past the ids.
    if (low > high || high > count) return std::nullopt;
    while (low < high) {
        std::uint32_t middle = low + (high - low) / 2;
        int order = std::memcmp(ids + std::size_t{middle} * GIT_OID_RAWSZ, id.id, GIT_OID_RAWSZ);
        if (order == 0) return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return std::nullopt;
}

std::optional<MappedFile> MappedFile::open(const std::filesystem::path& file, std::size_t least_size) {
    // Without blocking, and only a regular file: a FIFO in its place would hold the open for ever.
    FileDescriptor fd{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (!fd.is_open()) return std::nullopt;
    MappedFile mapped;
    if (fstat(fd.get(), &mapped.info_) != 0 || !S_ISREG(mapped.info_.st_mode) ||
        mapped.info_.st_size < static_cast<off_t>(least_size) || mapped.info_.st_size == 0)
        return std::nullopt;
    mapped.size_ = static_cast<std::size_t>(mapped.info_.st_size);
    void* map = mmap(nullptr, mapped.size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (map == MAP_FAILED) return std::nullopt;
    // Stored only after success, so the destructor never unmaps MAP_FAILED.
    mapped.map_ = map;
    return mapped;
}

// The source is left null, so just one destructor unmaps the region.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : map_(std::exchange(other.map_, nullptr)), size_(std::exchange(other.size_, 0)), info_(other.info_) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        if (map_) munmap(map_, size_);
        map_ = std::exchange(other.map_, nullptr);
        size_ = std::exchange(other.size_, 0);
        info_ = other.info_;
    }
    return *this;
}

MappedFile::~MappedFile() {
    if (map_) munmap(map_, size_);
}

}  // namespace morvik::git
