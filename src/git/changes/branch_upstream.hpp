// A local branch's upstream: the remote-tracking branch it follows.
#pragma once

#include <git2.h>

#include <optional>
#include <string>

#include "core/result.hpp"
#include "equiv/outcome.hpp"

namespace morvik::git {

// Errors: the open texts, "no such branch: {branch}", "no such remote branch: {upstream}",
// libgit2's text.
Result<equiv::Outcome> set_upstream(const std::string& path, const std::string& branch,
                                    const std::string& upstream);

// "{branch} tracks nothing." without commands when there is no upstream. Errors: the open texts,
// "no such branch: {branch}", libgit2's text.
Result<equiv::Outcome> unset_upstream(const std::string& path, const std::string& branch);

// The remote and the branch on it that a local branch follows, read from the branch's
// configuration (a remote's name may hold "/", so a tracking name is never split).
struct ConfiguredUpstream {
    std::string remote;
    std::string remote_branch;  // its short name on the remote
};

// None when the branch has no upstream configured or it cannot be read.
std::optional<ConfiguredUpstream> configured_upstream(git_repository* repo, const std::string& branch);

}  // namespace morvik::git
