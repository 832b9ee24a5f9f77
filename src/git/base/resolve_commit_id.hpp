// A commit named from outside by 4 or more hexadecimal digits.
#pragma once

#include <git2.h>

#include <string>

#include "core/result.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {

// The commit the id (or a unique abbreviation of 4 or more digits) names. Error: "no such commit"
// for a text that is too short, not hexadecimal, or names no commit.
Result<Commit> resolve_commit_id(git_repository* repo, const std::string& id);

}  // namespace morvik::git
