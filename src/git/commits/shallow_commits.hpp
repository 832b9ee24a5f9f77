// The commits a shallow clone lists in its `shallow` file: git cut the history there, so their
// parents are not in the repository and the history shows them as commits without parents.
#pragma once

#include <git2.h>

#include <string>
#include <unordered_set>

#include "core/result.hpp"
#include "git/commits/graph_lanes.hpp"

namespace morvik::git {

struct ShallowCommits {
    std::string text;  // the file as read, empty when the repository is not shallow
    std::unordered_set<git_oid, OidHash, OidEqual> ids;

    bool contains(const git_oid& id) const { return !ids.empty() && ids.contains(id); }
};

// The repository's shallow commits; none when it has no such file. Lines that are not ids are
// passed over. Errors: the bounded reader's, naming the file ("{file} is not a regular file",
// "{file} is larger than {n} bytes").
Result<ShallowCommits> read_shallow_commits(git_repository* repo);

}  // namespace morvik::git
