// The LFS reading commands.
#include "commands/jobs/lfs_commands.hpp"

namespace morvik::commands {

lfs::LfsStatus lfs_status(const std::string& path) {
    return lfs::lfs_file_counts(path);
}

lfs::Locks lfs_locks(const std::string& path) {
    return lfs::cached_locks(path);
}

}  // namespace morvik::commands
