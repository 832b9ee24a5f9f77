// The work folder cut into parts that several threads can scan side by side: each part is a list
// of literal paths (files, and folders written with their "/", standing for everything below
// them), the parts disjoint and together covering every path of the index and of the work folder.
#pragma once

#include <git2.h>

#include <cstddef>
#include <string>
#include <vector>

namespace morvik::git {

using WorkFolderPart = std::vector<std::string>;

// How many parts a scan of this repository's work folder is worth: one per 1,000 index entries,
// at most one per processor and at most 4; 1 (scan it whole) for a small index, an unreadable
// one, a bare repository, or core.ignorecase (whose matching of the paths could let two parts
// take the same file).
std::size_t work_folder_part_count(git_repository* repo);
// The same for this index of the repository's.
std::size_t work_folder_part_count(git_repository* repo, git_index* index);

// At most `parts` parts of about equal numbers of index entries, cut between the entries of the
// work folder's top level, and further down where one folder holds more than half a part's
// share. An empty list when the folder should be scanned whole (`parts` below 2, nothing to cut,
// no index).
std::vector<WorkFolderPart> split_work_folder(git_repository* repo, std::size_t parts);
// The same by this index of the repository's.
std::vector<WorkFolderPart> split_work_folder(git_repository* repo, std::size_t parts, git_index* index);

}  // namespace morvik::git
