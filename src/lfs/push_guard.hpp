// Before a push: refuse it when the commits it brings change a file someone else has locked, and
// put the LFS objects they introduce on the LFS server first.
#pragma once

#include <git2.h>

#include <set>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "lfs/lock_cache.hpp"
#include "lfs/object_transfer.hpp"
#include "lfs/ssh_sign_in.hpp"

namespace morvik::lfs {

// True: the commits carry LFS objects and the server holds them all now; false: they carry none.
// Errors end in "Nothing was pushed." (the lock refusal, "LFS objects not uploaded: {}. Nothing
// was pushed.", the objects neither here nor on the server), or are the Git engine's text.
Result<bool> check_push_locks(git_repository* repo, const std::string& remote, const std::string& reference,
                              const git_oid& commit, const LfsSshContext& context,
                              const ProgressCallback& progress);

// The locks not marked mine on one of the paths, in list order.
std::vector<Lock> locks_on_paths(const std::vector<Lock>& locks, const std::set<std::string>& paths);

}  // namespace morvik::lfs
