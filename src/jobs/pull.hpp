// Pulling without merging: fetch the remote a branch tracks, then fast-forward the branch, or
// refuse saying that nothing else changed.
#pragma once

#include <string>

#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "network/remote_access.hpp"

namespace morvik::jobs {

// One branch. Errors: those of open_repo_at, "no such branch: {branch}", libgit2's text when the
// configuration cannot be read, "{branch} doesn't track anything: publish it, or track a remote
// branch, first", fetch_remote's, fast_forward_branch's.
Result<equiv::Outcome> pull_branch(const std::string& path, const std::string& branch,
                                   network::RemoteAccess& access);

// Every branch that tracks a remote branch: each remote fetched once, then each branch moved
// where it can be; the others are named as skipped. Errors: those of open_repo_at, libgit2's
// text, "no branch here tracks anything: publish one, or track a remote branch, first",
// fetch_remote's (the first remote that fails).
Result<equiv::Outcome> pull_all_branches(const std::string& path, network::RemoteAccess& access);

}  // namespace morvik::jobs
