// What identifies the files a repository's references, configuration and shape are read from
// (HEAD, packed-refs, the loose references, the configuration files, shallow, the commit-graph,
// the worktrees), so that what was computed from them can be kept until one of them changes.
#pragma once

#include <git2.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace morvik::git {

// One file or folder as stat saw it; a missing one has `exists` false and nothing else.
struct FileStamp {
    std::filesystem::path path;
    bool exists = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::uint32_t mode = 0, owner = 0;
    std::int64_t modified_ns = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The files to stamp, fixed when the repository is opened: the folders and links that lead to the
// repository (followed; a folder by its identity alone, since its time moves with every file made
// in it), single files (missing ones included, so that their appearance is seen) and folders
// whose whole tree is stamped.
struct StampPlan {
    std::vector<std::filesystem::path> leads;
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> folders;
    std::filesystem::path config_folder;  // the folder the generated configuration was chosen by
    friend bool operator==(const StampPlan&, const StampPlan&) = default;
};

// The plan for a repository opened from the path text `path`: the path itself and its ".git",
// HEAD, packed-refs and refs of the repository and its worktrees, the configuration files
// libgit2 reads at every level and the files they include, shallow, grafts, alternates, the
// commit-graph files and the pack folder.
StampPlan stamp_plan_of(git_repository* repo, const std::string& path);

// Every file of the plan now, the folders' trees in name order.
std::vector<FileStamp> take_stamps(const StampPlan& plan);

// Whether every stamp was last modified before `taken` by more than a file system's clock step:
// only then does a later change show in the stamps (a file rewritten within the same step of a
// coarse clock, under a reused inode, would look the same).
bool stamps_are_settled(const std::vector<FileStamp>& stamps, std::chrono::system_clock::time_point taken);

}  // namespace morvik::git
