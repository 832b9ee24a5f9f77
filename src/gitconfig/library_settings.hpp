// What the settings subsystem needs of the library: its own layer and, in library order, each
// repository with the layers that apply to it. The library builds it under its lock.
#pragma once

#include <string>
#include <vector>

#include "gitconfig/git_settings.hpp"

namespace morvik::gitconfig {

struct RepositorySettings {
    std::string id;
    std::string path;  // the folder as the library stores it
    // The layers that apply to it, outermost first, without the base layer: the Morvik level, its
    // profile, its project when it has one, its own (repository_layers without its first entry).
    std::vector<GitSettings> layers;
};

struct LibrarySettings {
    GitSettings git;                        // the Morvik level
    std::vector<RepositorySettings> repos;  // in library order
};

}  // namespace morvik::gitconfig
