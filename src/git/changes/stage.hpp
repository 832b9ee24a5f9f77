// Staging and unstaging paths: moving changes between the work tree and the index.
#pragma once

#include <string>
#include <vector>

#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "git/base/clean_filter.hpp"

namespace morvik::git {

// "Staged {files}." with `git add -- {paths}`. A path whose work file is gone leaves the index; a
// regular file the filter routes is staged through it. The first failure is the answer and nothing
// is staged. Errors: the open texts, "a bare repository has no working tree", "'{path}' is beyond a
// symbolic link; nothing was staged" (as git refuses it: what lies past a link is not in the work
// tree), libgit2's text, the filter's.
Result<equiv::Outcome> stage(const std::string& path, const std::vector<std::string>& paths,
                             const CleanFilter& filter);

// "Unstaged {files}." with `git restore --staged -- {paths}`, or without commits
// `git rm --cached -q -- {paths}`. Errors as stage's.
Result<equiv::Outcome> unstage(const std::string& path, const std::vector<std::string>& paths);

// The path itself for exactly one path, else "{n} files".
std::string files_text(const std::vector<std::string>& paths);

}  // namespace morvik::git
