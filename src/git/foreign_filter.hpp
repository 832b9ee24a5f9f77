// Clean filters other than Git LFS: the program runs no configured command, so a path such a
// filter would change is refused before anything is written, rather than stored unfiltered.
#pragma once

#include <git2.h>

#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::git {

// The filter named by the path's "filter" attribute when it is not "lfs" and the configuration
// gives it a clean or process command (without one git stores the bytes as they are too).
std::optional<std::string> foreign_clean_filter(git_repository* repo, git_config* config,
                                                const std::string& path);

// Nothing when no regular file among the paths (relative to the work folder) goes through such a
// filter. Error: "{path} uses the filter '{name}', which Morvik does not run: stage it with git".
Status refuse_foreign_filters(git_repository* repo, const std::vector<std::string>& paths);

}  // namespace morvik::git
