// The submodules of the unstaged diff, found here: libgit2 1.5.1's index-to-work-folder diff
// looks each gitlink up through its submodule code, whose configuration searches by regular
// expression leak their match data on every call, so that diff is told to leave submodules
// alone and their state is read as it would have read it.
#pragma once

#include <git2.h>

#include <optional>
#include <string>
#include <vector>

#include "git/diffs/file_change.hpp"

namespace morvik::git {

struct ChangedGitlink {
    std::string path;
    git_oid recorded{};                  // the commit the index records
    std::optional<git_oid> checked_out;  // the commit the submodule's HEAD names, when it has one
};

// The gitlinks of `index` (the repository's own when null) under `paths` (literal paths, a folder
// written with its "/" standing for everything below it; every gitlink when empty) whose
// submodule folder differs from the index as libgit2's diff finds it with its defaults: unless
// "diff.ignoreSubmodules" or the submodule's "ignore" in .gitmodules says otherwise, a checkout
// at another commit, one whose HEAD cannot be read, or one with changes of its own (staged,
// unstaged, untracked, or in a submodule of its own) is changed; a folder that is not set up is
// not. Conflicted, assume-unchanged and skip-worktree entries are left to the diff, as are
// gitlinks whose folder is missing or no folder.
std::vector<ChangedGitlink> changed_gitlinks(git_repository* repo, git_index* index,
                                             const std::vector<std::string>& paths);

// Whether a submodule's own repository has staged or unstaged changes, untracked files, or a
// changed submodule of its own, as libgit2's submodule status looks for them (each a diff of the
// submodule's, made as above).
bool submodule_has_own_changes(git_repository* submodule);

// The gitlink as the unstaged list shows it: modified, its "Subproject commit" line changed.
FileChange gitlink_change(const ChangedGitlink& gitlink);

}  // namespace morvik::git
