// The local LFS object store.
#include "lfs/object_store.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

#include "core/file_descriptor.hpp"
#include "core/hex.hpp"
#include "git/base/handles.hpp"

namespace morvik::lfs {
namespace {

namespace fs = std::filesystem;

// Keeps LFS objects in a folder where each one's path is derived from its SHA-256. Bytes flow from
// a ByteSource through one fixed-size buffer into a file under "tmp" and into the digest together,
// so a large object is never held whole in memory. The finished temporary file is then renamed to
// the path its hash gives, which keeps half-written objects out of that path. Callers that expect
// a certain object compare the returned pointer between the two steps. Reading back tests presence
// by size and copies through the same kind of source.
constexpr std::size_t chunk_size = 65536;

// Reads errno, so it must run straight after the failing call. In a return statement it is
// evaluated before local descriptors are closed, so their closing can't change the value.
std::error_code last_errno() {
    return {errno, std::generic_category()};
}

// The process id separates processes, and the counter separates calls that see the same clock
// value within one process.
std::string temp_name() {
    static std::atomic<std::uint64_t> counter{0};
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    return fmt::format("morvik-{}-{}-{}", ::getpid(), nanos < 0 ? 0 : nanos, counter.fetch_add(1));
}

IoResult<FileDescriptor> open_for_writing(const fs::path& path) {
    FileDescriptor fd{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    if (!fd.is_open()) return std::unexpected(last_errno());
    return fd;
}

// Reads the source to its end into the file and the digest; answers the byte count.
IoResult<std::uint64_t> stream_into(const ByteSource& source, int fd, crypto_hash_sha256_state& digest) {
    std::vector<char> buffer(chunk_size);
    std::uint64_t count = 0;
    while (true) {
        auto read = source(buffer);
        if (!read) return std::unexpected(read.error());
        if (*read == 0) return count;
        // Only the part of the buffer just filled is hashed and written; after a short read the
        // rest still holds older bytes.
        crypto_hash_sha256_update(&digest, reinterpret_cast<const unsigned char*>(buffer.data()), *read);
        if (!write_all(fd, {buffer.data(), *read})) return std::unexpected(last_errno());
        count += *read;
    }
}

IoResult<LfsPointer> write_hashed(const ByteSource& source, const fs::path& path) {
    auto fd = open_for_writing(path);
    if (!fd) return std::unexpected(fd.error());
    crypto_hash_sha256_state digest;
    crypto_hash_sha256_init(&digest);
    auto count = stream_into(source, fd->get(), digest);
    if (!count) return std::unexpected(count.error());
    // The data is flushed before the caller can rename the file, so the final name isn't given to
    // content still waiting to be written.
    if (::fsync(fd->get()) != 0) return std::unexpected(last_errno());
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> sum{};
    crypto_hash_sha256_final(&digest, sum.data());
    return LfsPointer{to_hex(std::span<const std::uint8_t>(sum)), *count};
}

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

}  // namespace

// Captures only the descriptor number: the caller keeps the descriptor open while the source is
// used, and closes it afterwards. A read interrupted by a signal is tried again.
ByteSource file_source(int fd) {
    return [fd](std::span<char> into) -> IoResult<std::size_t> {
        while (true) {
            auto n = ::read(fd, into.data(), into.size());
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) return std::unexpected(last_errno());
        }
    };
}

// The captured view shrinks with each call, so the source can be read through once. With a
// 65536-byte buffer, 100000 bytes come as 65536, then 34464, then 0 for the end. The viewed bytes
// must outlive the source.
ByteSource buffer_source(std::string_view bytes) {
    return [bytes](std::span<char> into) mutable -> IoResult<std::size_t> {
        auto n = std::min(into.size(), bytes.size());
        std::memcpy(into.data(), bytes.data(), n);
        bytes.remove_prefix(n);
        return n;
    };
}

fs::path lfs_store_folder(git_repository* repo) {
    fs::path common = git_repository_commondir(repo);
    git_config* raw = nullptr;
    if (git_repository_config(&raw, repo) == 0) {
        git::Config config{raw};
        git::Buf value;
        if (git_config_get_path(&value.raw, config.get(), "lfs.storage") == 0) {
            fs::path storage = value.raw.ptr;
            return storage.is_absolute() ? storage : common / storage;
        }
    }
    // A failed lookup leaves its message in libgit2's error state; clearing it stops a later
    // caller from reporting an unset option as its own error.
    git_error_clear();
    return common / "lfs";
}

// An oid "abcd12" gives objects/ab/cd/abcd12. The oid needs at least two characters, or the second
// substr throws.
fs::path object_path(const fs::path& store, std::string_view oid) {
    return store / "objects" / std::string(oid.substr(0, 2)) / std::string(oid.substr(2, 2)) /
           std::string(oid);
}

// Compares the size alone and doesn't hash the content again, so the test stays cheap however
// large the object is.
bool object_in_store(const fs::path& store, const LfsPointer& pointer) {
    std::error_code error;
    auto path = object_path(store, pointer.oid);
    if (!fs::is_regular_file(path, error) || error) return false;
    auto size = fs::file_size(path, error);
    return !error && size == pointer.size;
}

// The returned pointer describes what was actually read, not what the caller hoped for.
IoResult<TempObject> write_object_temp(const fs::path& store, const ByteSource& source) {
    std::error_code error;
    fs::create_directories(store / "tmp", error);
    if (error) return std::unexpected(error);
    auto path = store / "tmp" / temp_name();
    auto pointer = write_hashed(source, path);
    if (!pointer) {
        remove_quietly(path);
        return std::unexpected(pointer.error());
    }
    return TempObject{path, std::move(*pointer)};
}

// Uses up the temporary file on every path: it is either renamed or removed, so the caller has
// nothing left to clean up.
IoStatus move_into_store(const fs::path& store, const TempObject& temp) {
    if (object_in_store(store, temp.pointer)) {
        remove_quietly(temp.path);
        return {};
    }
    auto target = object_path(store, temp.pointer.oid);
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) {
        remove_quietly(temp.path);
        return std::unexpected(error);
    }
    // "tmp" lies inside the store, so this is normally a rename within one file system, which
    // POSIX makes atomic. A file of the wrong size at the target is replaced.
    fs::rename(temp.path, target, error);
    if (!error) return {};
    remove_quietly(temp.path);
    // Another writer may have put the same object in place first.
    if (object_in_store(store, temp.pointer)) return {};
    return std::unexpected(error);
}

IoResult<LfsPointer> store_bytes(const fs::path& store, std::string_view bytes) {
    auto temp = write_object_temp(store, buffer_source(bytes));
    if (!temp) return std::unexpected(temp.error());
    if (auto moved = move_into_store(store, *temp); !moved) return std::unexpected(moved.error());
    return temp->pointer;
}

IoStatus copy_object_to(const fs::path& store, const LfsPointer& pointer, const fs::path& destination) {
    // The object is opened before the destination, because opening the destination truncates it; a
    // missing object thus leaves the destination as it was.
    FileDescriptor from{::open(object_path(store, pointer.oid).c_str(), O_RDONLY | O_CLOEXEC)};
    if (!from.is_open()) return std::unexpected(last_errno());
    auto to = open_for_writing(destination);
    if (!to) return std::unexpected(to.error());
    auto source = file_source(from.get());
    std::vector<char> buffer(chunk_size);
    while (true) {
        auto read = source(buffer);
        if (!read) return std::unexpected(read.error());
        if (*read == 0) break;
        if (!write_all(to->get(), {buffer.data(), *read})) return std::unexpected(last_errno());
    }
    if (::fsync(to->get()) != 0) return std::unexpected(last_errno());
    return {};
}

}  // namespace morvik::lfs
