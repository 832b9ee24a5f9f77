// Staging an LFS file: its content goes into the object store and its pointer text is staged,
// with the working file's own stat data, so the work tree shows it unchanged.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>

#include "core/result.hpp"
#include "git/base/clean_filter.hpp"

namespace morvik::lfs {

// The bytes to stage for the path: the pointer text of its content (kept in the store), the
// content itself when it already is a pointer, or the empty content of an empty file. Files above
// 1024 bytes are streamed, never read whole. Errors: "could not read {path}: {cause}", "could not
// keep {path} in the LFS store: {cause}", with the path as given.
Result<std::string> clean_to_pointer(git_repository* repo, const std::filesystem::path& work_folder,
                                     const std::string& path);

// True when the path's "filter" attribute is "lfs" (libgit2's attribute lookup).
bool is_lfs_path(git_repository* repo, const std::string& path);

// Cleans the working file to a pointer, writes the pointer blob and answers its index entry: the
// mode of the path's stage-0 entry, else 100755 for an executable file when core.filemode is on,
// else 100644. Errors: those of clean_to_pointer and index_entry_for_file, and libgit2's text
// when the blob cannot be written.
Result<git::OwnedIndexEntry> lfs_index_entry(git_repository* repo, git_index* index, const std::string& path);

// Staging's clean filter for LFS: is_lfs_path routes, lfs_index_entry answers the entry.
git::CleanFilter lfs_clean_filter();

}  // namespace morvik::lfs
