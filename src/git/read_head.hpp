// HEAD as the changing operations start from it: its branch and the commit it peels to.
#pragma once

#include <git2.h>

#include <optional>
#include <string>

#include "core/result.hpp"
#include "git/handles.hpp"

namespace morvik::git {

struct HeadState {
    std::optional<std::string> branch;  // the local branch's short name; none when detached or not UTF-8
    Commit commit;                      // the commit HEAD peels to
};

// Errors: "this repository has no commits yet" when HEAD cannot be read (an unborn branch
// included); libgit2's text when it does not peel to a commit.
Result<HeadState> read_head(git_repository* repo);

}  // namespace morvik::git
