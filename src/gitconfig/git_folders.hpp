// The program's own folders for libgit2 under `git/` in the data folder, and libgit2's options
// pointed at them, so that libgit2 never reads the user's or the machine's git files.
#pragma once

#include <filesystem>

#include "core/result.hpp"

namespace morvik::gitconfig {

struct GitFolders {
    std::filesystem::path home;         // stands in for the home folder; holds .ssh/known_hosts
    std::filesystem::path system;       // the System level's search path (empty)
    std::filesystem::path global;       // the Global level's search path; holds .gitconfig
    std::filesystem::path xdg;          // the XDG level's search path (empty)
    std::filesystem::path programdata;  // the ProgramData level's search path (empty)
    std::filesystem::path templates;    // libgit2's template folder (empty)
};

// The six paths under `git` in the data folder; creates nothing.
GitFolders git_folders(const std::filesystem::path& data_folder);

// Creates the folders (home/.ssh first) and sets libgit2's search paths for the ProgramData,
// System, XDG and Global levels and its template folder. Errors: "could not create {folder}:
// {cause}", "{folder} is not valid UTF-8, which libgit2 needs", "could not set libgit2's {level}
// config path: {cause}", "nul byte found in provided data at position: {index}", "could not set
// libgit2's template folder: {cause}".
Result<GitFolders> configure_libgit2(const std::filesystem::path& data_folder);

}  // namespace morvik::gitconfig
