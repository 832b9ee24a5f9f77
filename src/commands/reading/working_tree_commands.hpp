// The changes panel's reading commands: the working changes, a file's working diff, the stashes
// and the kept references.
#pragma once

#include <string>
#include <vector>

#include "core/result.hpp"
#include "git/diffs/diff_rows.hpp"
#include "git/kept/kept_list.hpp"
#include "git/stashes/stash_list.hpp"
#include "git/work_tree/working_changes.hpp"

namespace morvik::commands {

Result<git::WorkingChanges> working_changes(const std::string& path);

// From HEAD to the index when `staged`, else from the index to the work tree.
Result<std::vector<git::DiffLine>> working_file_diff(const std::string& path, const std::string& file_path,
                                                     bool staged);

Result<std::vector<git::StashEntry>> list_stashes(const std::string& path);

Result<std::vector<git::KeptRef>> list_kept(const std::string& path);

}  // namespace morvik::commands
