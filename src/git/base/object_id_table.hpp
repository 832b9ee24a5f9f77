// What git's binary files of objects (pack indexes, commit-graphs) share: big-endian numbers, a
// sorted table of ids behind a 256-entry fan-out, and a read-only mapping to read them through.
#pragma once

#include <git2.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace morvik::git {

// Inline: the readers call these for every commit of a history.
inline std::uint32_t read_be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

inline std::uint64_t read_be64(const unsigned char* p) {
    return (std::uint64_t{read_be32(p)} << 32) | read_be32(p + 4);
}

// `count` sorted ids and the fan-out before them: 256 big-endian running counts, by first byte.
struct IdTable {
    const unsigned char* fanout = nullptr;
    const unsigned char* ids = nullptr;
    std::uint32_t count = 0;

    // The id's index, or none when it is not there or the fan-out does not read sound.
    std::optional<std::uint32_t> find(const git_oid& id) const;
    const git_oid& id_at(std::uint32_t index) const {
        return *reinterpret_cast<const git_oid*>(ids + std::size_t{index} * GIT_OID_RAWSZ);
    }
};

// A whole file mapped read-only, unmapped when it goes.
class MappedFile {
public:
    // None when the file cannot be opened or mapped, or is smaller than `least_size`.
    static std::optional<MappedFile> open(const std::filesystem::path& file, std::size_t least_size);

    const unsigned char* bytes() const { return static_cast<const unsigned char*>(map_); }
    std::size_t size() const { return size_; }
    const struct stat& info() const { return info_; }

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

private:
    MappedFile() = default;
    void* map_ = nullptr;
    std::size_t size_ = 0;
    struct stat info_ {};
};

}  // namespace morvik::git
