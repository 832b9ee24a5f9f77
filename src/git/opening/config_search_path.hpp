// Where libgit2 looks for the configuration files above a repository's own: the folders of its
// search path at each level, set by the program's Git settings (gitconfig/git_folders.hpp).
#pragma once

#include <git2.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace morvik::git {

// The folders libgit2 searches at `level`, in order.
std::vector<std::filesystem::path> config_search_folders(git_config_level_t level);

// The configuration files libgit2 looks for at the global, XDG, system and program-data levels.
std::vector<std::filesystem::path> config_level_files();

// An include's path as libgit2 resolves it: "~/" from the first global folder, anything else
// from the folder of the file `from` that names it; none when there is no global folder.
std::optional<std::filesystem::path> included_config_path(const std::filesystem::path& from,
                                                          std::string_view value);

}  // namespace morvik::git
