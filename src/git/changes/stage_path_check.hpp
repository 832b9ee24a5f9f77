// Which of the paths given to stage and unstage they can act on; the others are refused by name
// before anything changes, so an answer never claims a path nothing was done to.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::git {

// The paths to stage, and those skipped because the work tree holds neither a regular file, a
// link nor a folder there (a FIFO, a socket, a device: git add leaves them out; libgit2 would
// block reading a FIFO). Error, naming every refused path: "not a path inside the repository:
// {paths}" (absolute, "..", "." or empty components, the ".git" folder) and "not in the work tree
// or the index: {paths}", joined by "; ", then ". Nothing was staged."
struct PathsToStage {
    std::vector<std::string> paths;
    std::vector<std::string> skipped;
};
Result<PathsToStage> check_paths_to_stage(git_index* index, const std::filesystem::path& work,
                                          const std::vector<std::string>& paths);

// Refuses, naming them, the paths that are not inside the repository or in neither the index nor
// HEAD's tree (none without commits): "... not in the index or HEAD: {paths}. Nothing was unstaged."
Status check_paths_to_unstage(git_index* index, git_tree* head_tree, const std::vector<std::string>& paths);

// " Skipped {paths}: not a regular file or link." after the answer, or nothing.
std::string skipped_text(const std::vector<std::string>& skipped);

}  // namespace morvik::git
