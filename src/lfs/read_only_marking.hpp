// Read-only marking of lockable files: every file of HEAD whose "lockable" attribute is set is kept
// read-only in the work tree unless the lock cache says the user holds its lock.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace morvik::lfs {

// One pass over the repository at the folder. Touches only regular files inside the work tree
// (committed links are skipped, nothing is followed out of it), then refreshes the index entries
// of the files it changed that were unchanged before, since a mode change moves their ctime.
// Never fails: every fault makes it stop or skip silently.
void protect_lockable_files(const std::string& folder);

// The "lockable" attribute of the path, as the work tree and index give it; false when unreadable.
bool is_lockable(git_repository* repo, const std::string& path);

// The bare word "lockable" after the pattern on a line that is not a comment.
bool mentions_lockable(std::string_view text);

// Read-only clears every write bit and keeps the other mode bits; writable restores the owner's
// write bit, and group's and other's as the umask allows. Only a regular file is changed (a link
// is not followed); a file already in that state is not written. Answers whether the mode changed;
// an I/O error is dropped.
bool set_read_only(const std::filesystem::path& file, bool read_only);

}  // namespace morvik::lfs
