// The commits only one local branch holds: what deleting it would leave unreachable.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.hpp"

namespace morvik::git {

// The commits reachable from the local branch and from no other local branch, remote branch or
// tag, counted up to 1000. Errors: those of open_repo_at, "no such branch: {name}", libgit2's text.
Result<std::uint64_t> branch_unique_commits(const std::string& path, const std::string& branch);

}  // namespace morvik::git
