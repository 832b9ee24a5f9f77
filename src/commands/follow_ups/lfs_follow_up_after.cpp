// The LFS checkout after an operation that writes files without HEAD moving.
#include "commands/follow_ups/lfs_follow_up_after.hpp"

#include "lfs/lfs_checkout.hpp"

namespace morvik::commands {

Result<equiv::Outcome> with_lfs_follow_up(const std::string& path, Result<equiv::Outcome> done) {
    // Content comes back from the store and lockable files are marked read-only again.
    auto command = lfs::lfs_follow_up(path);
    if (done && command) done->commands.push_back(*command);
    return done;
}

}  // namespace morvik::commands
