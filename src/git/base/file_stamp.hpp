// What identifies a file as stat saw it, so that what was computed from the file can be kept
// until it changes. The change time is part of it: a file rewritten in place with its old
// modification time put back (cp -p, touch -r, rsync -t) still moves it, and no tool sets it back.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace morvik::git {

// One file or folder; a missing one has `exists` false and nothing else.
struct FileStamp {
    std::filesystem::path path;
    bool exists = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::uint32_t mode = 0, owner = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of what `info` describes, found at `path`.
FileStamp stamp_from_stat(const std::filesystem::path& path, const struct stat& info);

// The file at `path`; a link by what it leads to, or by itself when it leads nowhere.
FileStamp stamp_of(const std::filesystem::path& path);

// The file at `path` by its presence and identity alone, for a file that never changes while it
// is there (a loose object): its times would only keep a fresh one from settling.
FileStamp presence_stamp_of(const std::filesystem::path& path);

// Whether every stamp was last modified before `taken` by more than a file system's clock step:
// only then does a later change show in the stamps (a file rewritten within the same step of a
// coarse clock, under a reused inode, would look the same).
bool stamps_are_settled(const std::vector<FileStamp>& stamps, std::chrono::system_clock::time_point taken);

}  // namespace morvik::git
