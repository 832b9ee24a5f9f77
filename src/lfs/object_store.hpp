// The local LFS object store: where it is, how an object is written (hashed through a temporary
// file, then moved into place), how presence is tested and how an object is copied out.
#pragma once

#include <git2.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "lfs/lfs_pointer.hpp"

namespace morvik::lfs {

template <class T>
using IoResult = std::expected<T, std::error_code>;
using IoStatus = std::expected<void, std::error_code>;

// Reads up to the span's size into it; 0 bytes read is the end.
using ByteSource = std::function<IoResult<std::size_t>(std::span<char>)>;

ByteSource file_source(int fd);
ByteSource buffer_source(std::string_view bytes);

// "lfs.storage" (absolute, or relative to the common git folder), else "lfs" in the common git
// folder, so linked worktrees share one store. Never fails.
std::filesystem::path lfs_store_folder(git_repository* repo);

// objects/{oid[0:2]}/{oid[2:4]}/{oid}
std::filesystem::path object_path(const std::filesystem::path& store, std::string_view oid);

// A regular file (links followed) of the pointer's size at the object's path; errors read as absent.
bool object_in_store(const std::filesystem::path& store, const LfsPointer& pointer);

struct TempObject {
    std::filesystem::path path;
    LfsPointer pointer;
};

// Streams the source into a new file under "tmp", hashing it on the way. On failure no temporary
// file is left.
IoResult<TempObject> write_object_temp(const std::filesystem::path& store, const ByteSource& source);

// Moves a temporary object to its place; an object already present is never rewritten.
IoStatus move_into_store(const std::filesystem::path& store, const TempObject& temp);

// write_object_temp over the bytes, then move_into_store.
IoResult<LfsPointer> store_bytes(const std::filesystem::path& store, std::string_view bytes);

// Copies the object's bytes over the destination and flushes them to disk.
IoStatus copy_object_to(const std::filesystem::path& store, const LfsPointer& pointer,
                        const std::filesystem::path& destination);

}  // namespace morvik::lfs
