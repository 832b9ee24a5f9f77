// Moving the current branch (or a detached HEAD) to a commit: soft, mixed or hard.
#pragma once

#include <string>

#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "git/work_tree/work_tree_scan.hpp"

namespace morvik::git {

// `mode` is "soft", "mixed" or "hard", exactly. Nothing is kept here: the reset command keeps the
// work before a hard reset. Errors: the open texts, "another operation (merge, rebase, …) is in
// progress", "not a reset mode: {mode}", "a bare repository has no working tree" (mixed, hard),
// "this repository has no commits yet", "no such commit", "could not set aside {path}: {cause}",
// libgit2's message. A hard reset replaces the links in its way, never writes through them.
// `scan`: for a hard reset, a stat pass of the work tree made just before, with nothing changed since.
Result<equiv::Outcome> reset_branch(const std::string& path, const std::string& id, const std::string& mode,
                                    const WorkTreeScan* scan = nullptr);

// Whether the lock files a reset in `mode` takes are free, so the reset command can ask before it
// keeps the work. Errors: the open texts, the lock file's text of require_no_lock_files.
Status reset_lock_files_free(const std::string& path, const std::string& mode);

}  // namespace morvik::git
