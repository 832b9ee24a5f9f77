// What identifies the files a repository's references, configuration and shape are read from
// (HEAD, packed-refs, the loose references, the configuration files, shallow, the commit-graph,
// the worktrees), so that what was computed from them can be cached until one of them changes.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>
#include <vector>

#include "git/base/file_stamp.hpp"

namespace morvik::git {

// The files to stamp, fixed when the repository is opened: the folders and links that lead to the
// repository (followed; a folder by its identity alone, since its time moves with every file made
// in it), single files (missing ones included, so that their appearance is seen) and folders
// whose whole tree is stamped.
struct StampPlan {
    std::vector<std::filesystem::path> leads;
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> folders;
    std::filesystem::path config_folder;  // the folder the generated configuration was chosen by
    // Loose objects an answer names, stamped last: a prune deletes them and touches no other file.
    std::vector<std::filesystem::path> named_objects;
    friend bool operator==(const StampPlan&, const StampPlan&) = default;
};

// The plan for a repository opened from the path text `path`: the path itself and its ".git",
// HEAD, packed-refs and refs of the repository and its worktrees, the configuration files
// libgit2 reads at every level and the files they include, shallow, grafts, alternates, the
// commit-graph files and the pack folder.
StampPlan stamp_plan_of(git_repository* repo, const std::string& path);

// The part of that plan an opened repository was made from: the path, its ".git", HEAD, the
// worktree links and the configuration files of every level with their includes.
StampPlan opening_plan_of(git_repository* repo, const std::string& path);

// Every file of the plan now, the folders' trees in name order.
std::vector<FileStamp> take_stamps(const StampPlan& plan);

}  // namespace morvik::git
