// One text per repository folder, so that the generated configuration of a library repository is
// found again whichever way its folder is spelled.
#pragma once

#include <filesystem>
#include <string>

namespace morvik::git {

// The folder made absolute with its symbolic links resolved (libgit2 reports a repository's folder
// that way), each component once: repeated and trailing separators do not count, letter case
// does. A folder that cannot be resolved is taken as it is.
std::string repository_folder_key(const std::filesystem::path& folder);

}  // namespace morvik::git
