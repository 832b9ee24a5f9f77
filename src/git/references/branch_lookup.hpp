// A branch named by the user, looked up for a changing operation.
#pragma once

#include <git2.h>

#include <optional>
#include <string>

#include "core/result.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {

// The local or remote-tracking branch by its short name. Error: "no such branch: {name}".
Result<Reference> lookup_branch(git_repository* repo, const std::string& name,
                                git_branch_t type = GIT_BRANCH_LOCAL);

// The short name of the branch's upstream; none when it has none, it is gone or its name can't be read.
std::optional<std::string> upstream_name(git_reference* branch);

// The commit the branch points to. Error: libgit2's message.
Result<Commit> branch_commit(git_reference* branch);

// Whether a local branch of the name exists.
bool local_branch_exists(git_repository* repo, const std::string& name);

}  // namespace morvik::git
