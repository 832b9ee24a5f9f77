// The folder suggested for a clone of a URL in a profile, and the profile name as a folder name.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace morvik::git {

// The longest folder shared by the parents of the profile's repositories when it has more than
// one component (the root counts as one), else {home or "."}/Repos/{the sanitised, trimmed
// profile name}; then the repository's name from the URL's last segment (".git" removed,
// "repository" when nothing is left). Reads no file and never fails.
std::string suggest_clone_destination(const std::string& url, const std::vector<std::string>& repo_paths,
                                      const std::optional<std::string>& home,
                                      const std::string& profile_name);

// Letters, numbers, "-", "_", " " and "." stay; every other character becomes "-".
std::string sanitize_name(const std::string& text);

}  // namespace morvik::git
