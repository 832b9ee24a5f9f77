// The home folder libgit2 sees. libgit2 1.5.1 cannot be given a home folder: it reads the SSH
// known-hosts file from $HOME/.ssh/known_hosts at each connection. So the application points HOME
// at `git/home` in the data folder, once, before any thread starts, and keeps the user's real home
// for what needs it (clone destinations, the import of the user's git configuration, programs the
// opener launches).
#pragma once

#include <filesystem>
#include <optional>

#include "core/result.hpp"

namespace morvik::gitconfig {

// Keeps the real HOME, sets XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME and XDG_CACHE_HOME from
// it where they are not set (so that GTK, WebKit and the data folder stay where they were), then
// sets HOME to `git/home` of the data folder. Call it before any thread starts: it changes the
// process environment. Without HOME nothing changes. Errors: "nul byte found in provided data at
// position: {index}".
Status use_program_home(const std::filesystem::path& data_folder);

// The user's own home: the one remembered by use_program_home, else $HOME; none when HOME is not set.
std::optional<std::filesystem::path> real_home();

}  // namespace morvik::gitconfig
