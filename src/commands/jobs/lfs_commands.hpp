// The LFS reading commands: the LFS status of a repository and its cached locks, both answered
// without the network and never as an error.
#pragma once

#include <string>

#include "lfs/lfs_status.hpp"
#include "lfs/lock_cache.hpp"

namespace morvik::commands {

lfs::LfsStatus lfs_status(const std::string& path);

lfs::Locks lfs_locks(const std::string& path);

}  // namespace morvik::commands
