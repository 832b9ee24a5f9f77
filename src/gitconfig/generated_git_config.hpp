// The preview of one scope's generated files, for the settings screen.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morvik::gitconfig {

// For the library level (no id) or a library repository, each of its generated files that can
// be read, in the order gitconfig, over.gitconfig, ignore, attributes: "# {path}\n", the file as
// UTF-8 (invalid bytes replaced), "\n\n". Only ids of repositories that have generated files are
// looked up, so no id can name a file elsewhere. Never fails; "" when no file was read.
std::string generated_git_config(const std::filesystem::path& data_folder,
                                 const std::optional<std::string>& repo_id);

}  // namespace morvik::gitconfig
