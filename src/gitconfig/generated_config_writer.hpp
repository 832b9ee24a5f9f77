// Generating the program's git configuration from the library's settings layers, and making it
// the configuration every later repository open attaches.
#pragma once

#include <filesystem>

#include "core/result.hpp"
#include "git/opening/generated_config.hpp"
#include "gitconfig/library_settings.hpp"

namespace morvik::gitconfig {

// Writes the library level's files ("morvik") and the global file `git/global/.gitconfig` (when
// that folder exists), then each library repository's files (one repository per folder, the
// first in library order), then deletes the files of `git-config` that belong to no scope. On
// error the generated files are put back as they were and the error is answered. Errors:
// "could not create {folder}: {cause}" and the texts of write_scope_files and write_config_file.
Result<git::GeneratedConfig> write_generated_config(const std::filesystem::path& data_folder,
                                                    const LibrarySettings& library);

// write_generated_config, then its result replaces the configuration in use; on error the
// configuration in use and the generated files stay as they were.
Status apply_git_settings(const std::filesystem::path& data_folder, const LibrarySettings& library);

}  // namespace morvik::gitconfig
