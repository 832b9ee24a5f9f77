// A lock file in the way of a write: libgit2's text names it with an empty cause ("failed to
// lock file '…/main.lock' for writing: "), which tells the user neither why nor what to do.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "git/base/git_error.hpp"

namespace morvik::git {

// For a libgit2 message about a lock file that exists, the text that names it, as git does:
// "unable to create '{lock}': File exists: another git program may be running in this
// repository; when none is, remove that file and try again". None for any other message. The
// file is never removed here: only the user knows that no other program holds it.
std::optional<std::string> lock_file_in_the_way(std::string_view message);

// The text above for a lock file at `lock`.
std::string lock_file_text(std::string_view lock);

// take_git_error for a failed git_index_write: libgit2's "the index is locked" names no file, so
// the index's own lock file is named as above when it is there.
GitError take_index_write_error(git_index* index, int code);

}  // namespace morvik::git
