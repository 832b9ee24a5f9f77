// The Git settings layers the library keeps: the program level and one per profile, project and
// repository entry, and the program-level list of trusted folders.
#pragma once

#include <optional>
#include <string>

#include "core/result.hpp"
#include "library/library.hpp"

namespace morvik::library {

// Validates the settings (program-only settings allowed exactly at level "morvik"), then
// replaces the whole layer of the level: "morvik" the library's own (the id is ignored);
// "profile", "project", "repo" that of the record with the id (absent: the empty id).
// Errors: those of validate_git_settings first, then "no such profile", "no such project",
// "no such repository", "unknown level: {level}".
Status set_git_settings(Library& library, const std::string& level, const std::optional<std::string>& id,
                        const GitSettingsLayer& settings);

// Adds the folder, trimmed of white space and of every trailing "\" and "/", to the program
// level's list `trusted_folders` (made with mode "add" when missing) unless an entry, trimmed,
// equals it; then stores the layer through set_git_settings at level "morvik".
// Errors: "path must not be empty", then those of set_git_settings.
Status trust_folder(Library& library, const std::string& folder);

}  // namespace morvik::library
