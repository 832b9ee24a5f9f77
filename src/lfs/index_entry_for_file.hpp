// The index entry for a working file of an LFS path: the pointer's blob id with the working file's
// own stat data, so that libgit2 sees the file as unchanged.
#pragma once

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "git/base/owned_index_entry.hpp"

namespace morvik::lfs {

using OwnedIndexEntry = git::OwnedIndexEntry;

// ctime, mtime, dev, ino, uid, gid and size from lstat of the working file, as libgit2 records them
// (it compares them on every status); the mode given, else 100644; the path unchanged (a
// backslash is an ordinary file-name character here). Error: "could not read {path}: {cause}".
Result<OwnedIndexEntry> index_entry_for_file(const std::filesystem::path& work_folder,
                                             const std::string& relative_path, const git_oid& blob,
                                             std::optional<std::uint32_t> mode);

}  // namespace morvik::lfs
