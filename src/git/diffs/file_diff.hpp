// One file's change as diff rows: in a commit against its first parent, or in any diff the
// caller built (the working changes use the same search).
#pragma once

#include <git2.h>

#include <string>
#include <vector>

#include "core/result.hpp"
#include "git/diffs/delta_patch.hpp"
#include "git/diffs/diff_rows.hpp"

namespace morvik::git {

// The rows of the first delta whose new path, or else old path, is `file_path` (compared as
// paths, component by component): a submodule's rows for a gitlink, else its patch's rows; the
// empty list when no delta names the path. `work_folder`: the diff's new side is the work
// folder, whose patches are made as delta_patch makes them. Error: libgit2's text.
Result<std::vector<DiffLine>> file_rows_in_diff(git_repository* repo, git_diff* diff,
                                                const std::string& file_path,
                                                const WorkFolderDiff* work_folder = nullptr);

// The file's rows in the commit against its first parent. Errors: those of open_repo_at, "no
// such commit", libgit2's text.
Result<std::vector<DiffLine>> commit_file_diff(const std::string& path, const std::string& id,
                                               const std::string& file_path);

}  // namespace morvik::git
