// A commit's changes against its first parent.
#pragma once

#include <git2.h>

#include <string>

#include "core/result.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {

// The tree diff from the first parent (an empty tree for a root commit) to the commit, with
// libgit2's default options and rename detection as the repository's settings allow. A merge is
// diffed like any commit. Error: libgit2's text.
Result<Diff> first_parent_diff(git_repository* repo, git_commit* commit);

// A commit named by id and its first-parent diff, with the repository they live in; the
// repository is closed last.
struct CommitDiff {
    Repository repo;
    Commit commit;
    Diff diff;
};

// Opens the repository, resolves the id and diffs. Errors: those of open_repo_at, "no such
// commit", libgit2's text.
Result<CommitDiff> open_commit_diff(const std::string& path, const std::string& id);

}  // namespace morvik::git
