// Editing the library's projects. Each operation makes all its checks before it changes
// anything; errors are listed in the order they are checked.
#pragma once

#include <string>

#include "core/result.hpp"
#include "library/library.hpp"

namespace morvik::library {

// Appends a project of the profile with a fresh id and the cleaned name; nothing set, empty
// settings. Errors: "name must not be empty", "no such profile".
Status create_project(Library& library, const std::string& profile_id, const std::string& name);

// Errors: "name must not be empty", "no such project".
Status rename_project(Library& library, const std::string& project_id, const std::string& name);

// Moves the project and its repository entries to the target profile. Errors: "no such project",
// "no such profile", "this repository is already in this profile" (an entry of the project has
// exactly the path of an entry of the target profile outside the project).
Status move_project(Library& library, const std::string& project_id, const std::string& profile_id);

// Removes the project; its repository entries stay in their profile without a project.
// Error: "no such project".
Status delete_project(Library& library, const std::string& project_id);

}  // namespace morvik::library
