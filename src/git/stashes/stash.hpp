// Stashes: saving the uncommitted work, applying or popping it back, and dropping stashes, each
// dropped one kept first under the program's own references.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "git/base/clean_filter.hpp"
#include "git/file_safety/lock_files.hpp"

namespace morvik::git {

enum class StashUntracked { Left, Included };

// The work saved as stash@{0}, signed with the trimmed identity or, when either part is empty,
// the program's own. Nothing to save answers "Nothing to stash." or, when only untracked files
// were left out, "Nothing to stash: only untracked files, and they weren't included.", with no
// command lines. Errors: the open texts, "a bare repository has no working tree", "another
// operation (merge, rebase, …) is in progress", "'{path}' is beyond a symbolic link; nothing was
// stashed" (git refuses a tracked path past a link too), libgit2's message. A link that replaced
// a tracked file is stashed as a link and replaced by HEAD's file, never written through.
// Files routed to `filter` (Git LFS) are saved as it stages them, so the stash holds their
// pointers as git-lfs's stashes do; other filter drivers run as in git, and a required one that
// fails refuses the save ("{path}: clean filter '{name}' failed").
Result<equiv::Outcome> stash(const std::string& path, const std::string& message, StashUntracked untracked,
                             const std::string& author_name, const std::string& author_email,
                             const CleanFilter& filter = no_clean_filter());

enum class StashApply { Keep, Pop };

// The stash applied over a clean work tree; one that does not apply cleanly is undone and
// stays listed. Errors: the texts of stash, "no stash@{n}", "{n files have} uncommitted changes:
// commit, stash or discard them first, so stash@{n} doesn't mix with them. Nothing was changed.",
// "stash@{n} can't be applied here: {reason}. Nothing was changed; it is still there.", libgit2's
// message.
Result<equiv::Outcome> apply_stash(const std::string& path, std::uint64_t index, StashApply apply);

// The stash kept under kept_stash_prefix, then dropped. Errors: the open texts, "no stash@{n}",
// keep_ref's, libgit2's message.
Result<equiv::Outcome> drop_stash(const std::string& path, std::uint64_t index);

// The lock files dropping `dropped` of the `listed` stashes takes.
LockFiles stash_drop_locks(std::size_t listed, std::size_t dropped);

// Several stashes dropped from the highest index down, so the lower ones keep their names; every
// index is checked first. Errors: "no stash chosen", "no stash@{n}", drop_stash's (the drops
// before it stay done and kept).
Result<equiv::Outcome> drop_stashes(const std::string& path, std::vector<std::uint64_t> indices);

}  // namespace morvik::git
