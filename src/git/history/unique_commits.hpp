// The commits only one local branch holds: what deleting it would leave unreachable.
#pragma once

#include <git2.h>

#include <cstdint>
#include <string>

#include "core/result.hpp"

namespace morvik::git {

// The commits reachable from the local branch and from no other local branch, remote branch or
// tag, counted up to 1000. Errors: those of open_repo_at, "no such branch: {name}", libgit2's text.
// A local branch, remote-tracking branch or tag: the references whose commits count as held.
bool holds_commits(git_reference* ref);

// Hides from the walk the commit of every local branch, remote-tracking branch and tag but the
// reference named `except_refname` (none when it is empty). Error: libgit2's text.
Status hide_other_holders(git_repository* repo, git_revwalk* walk, const std::string& except_refname);

Result<std::uint64_t> branch_unique_commits(const std::string& path, const std::string& branch);

}  // namespace morvik::git
