// The index entry for a working file of an LFS path.
#include "lfs/index_entry_for_file.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace morvik::lfs {
namespace {

// Times before 1970 are recorded as 0.
git_index_time index_time(const struct timespec& t) {
    // The nanoseconds are dropped too: one and a half seconds before 1970 becomes {0, 0}.
    if (t.tv_sec < 0) return {0, 0};
    return {static_cast<std::int32_t>(t.tv_sec), static_cast<std::uint32_t>(t.tv_nsec)};
}

}  // namespace

// Builds the entry from the file's current stat data and the given blob id, without reading the
// content or checking that the blob exists; the caller writes the blob first.
Result<OwnedIndexEntry> index_entry_for_file(const std::filesystem::path& work_folder,
                                             const std::string& relative_path, const git_oid& blob,
                                             std::optional<std::uint32_t> mode) {
    struct stat info {};
    // lstat describes a link itself, as the index does, and a missing file is an error, not an
    // empty entry.
    if (::lstat((work_folder / relative_path).c_str(), &info) != 0)
        return fail(fmt::format("could not read {}: {}", relative_path,
                                std::error_code(errno, std::generic_category()).message()));
    OwnedIndexEntry owned;
    owned.path = relative_path;
    auto& entry = owned.entry;
    entry.ctime = index_time(info.st_ctim);
    entry.mtime = index_time(info.st_mtim);
    // Device and inode keep only their low 32 bits: inode 4294967301 is recorded as 5.
    entry.dev = static_cast<std::uint32_t>(info.st_dev);
    entry.ino = static_cast<std::uint32_t>(info.st_ino);
    // Without a given mode the file is recorded as plain, whatever its permissions.
    entry.mode = mode.value_or(GIT_FILEMODE_BLOB);
    entry.uid = info.st_uid;
    entry.gid = info.st_gid;
    entry.file_size = static_cast<std::uint32_t>(info.st_size);  // the low 32 bits, as git keeps it
    entry.id = blob;
    return owned;
}

}  // namespace morvik::lfs
