// The LFS files of a tree (its pointer blobs, cached per tree id for the whole process) and the
// test whether a working file is still a stub.
#pragma once

#include <git2.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lfs/lfs_pointer.hpp"

namespace morvik::lfs {

struct LfsFile {
    std::string path;  // relative to the top of the work tree, "/" between folders
    LfsPointer pointer;
    git_oid blob{};  // the pointer blob in the tree
};

using LfsFiles = std::shared_ptr<const std::vector<LfsFile>>;

// The pointer blobs of the tree in pre-order walk order. Never fails: anything unreadable is left
// out. At most 64 trees are cached; inserting past that empties the cache first.
LfsFiles lfs_files_of_tree(git_repository* repo, const git_tree* tree);

// True when the working file (not a link, not a folder, at most 1024 bytes) holds exactly this
// file's pointer text.
bool is_stub(const std::filesystem::path& work_folder, const LfsFile& file);

}  // namespace morvik::lfs
