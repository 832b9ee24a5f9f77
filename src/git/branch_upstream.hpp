// A local branch's upstream: the remote-tracking branch it follows.
#pragma once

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

}  // namespace morvik::git
