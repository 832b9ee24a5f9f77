// The settings a project or a repository entry may set for itself or leave to the level above:
// SSH authentication and the merge-commit preference. Absent clears the override.
#pragma once

#include <optional>
#include <string>

#include "core/result.hpp"
#include "library/library.hpp"

namespace morvik::library {

// Sets the key path (blank: none) and the agent flag as given. Error: "no such project".
Status set_project_auth(Library& library, const std::string& project_id,
                        const std::optional<std::string>& ssh_key_path, std::optional<bool> use_agent);

// The same on a repository entry. Error: "no such repository".
Status set_repository_auth(Library& library, const std::string& repo_id,
                           const std::optional<std::string>& ssh_key_path, std::optional<bool> use_agent);

// Level "repo" or "project"; a profile's flag is set through update_profile instead.
// Errors: "no such repository", "no such project", "unknown level: {level}".
Status set_merge_commit(Library& library, const std::string& level, const std::string& id,
                        std::optional<bool> value);

}  // namespace morvik::library
