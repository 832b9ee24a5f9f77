// Stamps of single files.
#include "git/base/file_stamp.hpp"

#include <algorithm>

namespace morvik::git {
namespace {

std::int64_t nanoseconds(const timespec& at) {
    return static_cast<std::int64_t>(at.tv_sec) * 1'000'000'000 + at.tv_nsec;
}

}  // namespace

FileStamp stamp_from_stat(const std::filesystem::path& path, const struct stat& info) {
    return {path,
            true,
            static_cast<std::uint64_t>(info.st_dev),
            static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(info.st_size),
            static_cast<std::uint32_t>(info.st_mode),
            static_cast<std::uint32_t>(info.st_uid),
            nanoseconds(info.st_mtim),
            nanoseconds(info.st_ctim)};
}

FileStamp stamp_of(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return {path};
    if (!S_ISLNK(info.st_mode)) return stamp_from_stat(path, info);
    // A link is what it leads to (a pack folder elsewhere changes behind an unchanged link), and
    // stays a link in the stamp, so that a file put in its place is seen.
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return stamp_from_stat(path, info);
    FileStamp stamp = stamp_from_stat(path, target);
    stamp.mode = static_cast<std::uint32_t>(info.st_mode);
    stamp.changed_ns = std::max(stamp.changed_ns, nanoseconds(info.st_ctim));
    return stamp;
}

FileStamp presence_stamp_of(const std::filesystem::path& path) {
    FileStamp stamp = stamp_of(path);
    stamp.modified_ns = stamp.changed_ns = 0;
    return stamp;
}

bool stamps_are_settled(const std::vector<FileStamp>& stamps, std::chrono::system_clock::time_point taken) {
    // Two seconds: the coarsest step of the file systems a repository lives on (FAT's).
    auto limit = std::chrono::duration_cast<std::chrono::nanoseconds>(taken.time_since_epoch()).count() -
                 2'000'000'000LL;
    return std::all_of(stamps.begin(), stamps.end(),
                       [&](const FileStamp& s) { return !s.exists || s.modified_ns < limit; });
}

}  // namespace morvik::git
