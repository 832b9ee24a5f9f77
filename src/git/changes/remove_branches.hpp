// Deleting several branches from the clean-up plan, each tip kept first for 30 days.
#pragma once

#include <string>
#include <vector>

#include "core/result.hpp"
#include "equiv/outcome.hpp"

namespace morvik::git {

// Every branch is checked against the plan before anything is deleted. Errors: cleanup_plan's,
// "{branch} isn't cleaned up: {reason}. Nothing was deleted.", "no such branch: {branch}. Nothing
// was deleted.", and for a failure midway "{branch}: {cause}." followed by " Deleted before it:
// {names}." when some were deleted (those stay deleted).
Result<equiv::Outcome> remove_branches(const std::string& path, const std::vector<std::string>& branches);

}  // namespace morvik::git
