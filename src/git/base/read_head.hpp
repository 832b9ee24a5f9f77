// HEAD as the operations that start from its commit read it.
#pragma once

#include <git2.h>

#include <optional>
#include <string>

#include "core/result.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {

struct HeadCommit {
    std::optional<std::string> branch;  // the local branch's short name; none when detached or not UTF-8
    Commit commit;
};

// Errors: "this repository has no commits yet", libgit2's text.
Result<HeadCommit> read_head(git_repository* repo);

// The id HEAD resolves to, without reading its commit; none when it cannot be resolved.
std::optional<git_oid> head_target(git_repository* repo);

}  // namespace morvik::git
