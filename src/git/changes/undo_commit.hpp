// Taking HEAD's last commit back: the branch moves to its first parent, its changes stay unstaged.
#pragma once

#include <string>

#include "core/result.hpp"
#include "equiv/outcome.hpp"

namespace morvik::git {

// "Cancelled {short} "{summary}": {branch} is back at {parent}, and its changes are in your
// files, unstaged." with `git reset --mixed HEAD~1`. Errors: the open texts, "a bare repository
// has no working tree", "another operation (merge, rebase, …) is in progress", "this repository
// has no commits yet", "{short} is the first commit: there's nothing to go back to", "{short} is
// already on {remote branch}: revert it instead, so the history there stays as it is", libgit2's text.
Result<equiv::Outcome> undo_last_commit(const std::string& path);

}  // namespace morvik::git
