// One file's change in the working state, as diff rows.
#pragma once

#include <string>
#include <vector>

#include "core/result.hpp"
#include "git/diffs/diff_rows.hpp"
#include "git/work_tree/working_diff.hpp"

namespace morvik::git {

// The file's rows in the staged or unstaged diff (a file over 1 MiB is binary there); the empty
// list when the diff does not name it. Errors: those of open_repo_at, "a bare repository has no
// working tree", libgit2's text.
Result<std::vector<DiffLine>> working_file_diff(const std::string& path, const std::string& file_path,
                                                WorkingSide side);

}  // namespace morvik::git
