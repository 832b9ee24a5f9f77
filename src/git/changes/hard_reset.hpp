// A hard reset measured against the index, as git measures it.
#pragma once

#include <git2.h>

#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "git/work_tree/work_tree_scan.hpp"

namespace morvik::git {

// Branch, index and work tree set to the target. A work file the index does not hold is
// untracked and stays, unless the target holds its path; a checked-out submodule the target does
// not hold stays as git leaves it (SubmodulesAside), `operation` naming the caller when that
// refuses. Error: libgit2's message alone, or the refusal of SubmodulesAside::set_aside.
Status reset_hard_to(git_repository* repo, const git_object* target, const std::string& operation);

// The same where only `paths` can differ from the target in the index or the work tree (and no
// untracked file stands at a path the target holds): the checkout looks at those paths alone.
// The index is still set to the whole target.
Status reset_hard_to(git_repository* repo, const git_object* target, const std::vector<std::string>& paths);

// The paths a hard reset to `target` can change, from a stat pass of the work tree: those where
// the index differs from the target, and those the pass lists. None (look everywhere) where the
// pass lists a folder (an untracked or ignored one may hide files at the target's paths), or the
// index holds a submodule or a conflict. Error: libgit2's text.
Result<std::optional<std::vector<std::string>>> paths_a_hard_reset_changes(git_repository* repo,
                                                                           git_commit* target,
                                                                           const WorkTreeScan& scan);

}  // namespace morvik::git
