// Adding repository entries to the library and moving them between profiles and projects.
// Each operation makes all its checks before it changes anything; errors are listed in the order
// they are checked.
#pragma once

#include <optional>
#include <string>

#include "core/result.hpp"
#include "library/library.hpp"

namespace morvik::library {

// Appends an entry for the folder, which must itself be a repository (its work folder or its git
// folder) whose snapshot builds. A linked worktree adds its main repository instead. The name is
// the path's last component. Errors: "no such profile", "no such project" (none of this profile),
// the texts of opening the folder ("path must not be empty", "could not open {path}: {cause}",
// ...), "this folder is a worktree of a repository already in this profile: it shows under it",
// "this repository is already in this profile" (exact path text; other profiles may have it).
Status add_repository(Library& library, const std::string& profile_id,
                      const std::optional<std::string>& project_id, const std::string& path);

// Puts the entry into the target profile and project (none: no project). Errors:
// "no such repository", "no such profile", "no such project" (none of the target profile),
// "this repository is already in this profile" (another entry there has exactly its path).
Status move_repository(Library& library, const std::string& repo_id, const std::string& profile_id,
                       const std::optional<std::string>& project_id);

}  // namespace morvik::library
