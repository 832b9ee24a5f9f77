// Pulling LFS files: the objects HEAD's stubs lack come from the remote's LFS store, then the
// checkout fills the stubs and the lockable files are marked again.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.hpp"
#include "lfs/object_transfer.hpp"
#include "lfs/ssh_sign_in.hpp"

namespace morvik::lfs {

struct LfsPullCounts {
    std::uint64_t got = 0;    // stubs that became real files in this pull
    std::uint64_t still = 0;  // LFS files of HEAD that are still stubs
};

// Errors: the repository's open error, the endpoint's, the download's; then no file is replaced.
Result<LfsPullCounts> pull_lfs_files(const std::string& folder, const std::string& remote,
                                     const LfsSshContext& context, const ProgressCallback& progress);

}  // namespace morvik::lfs
