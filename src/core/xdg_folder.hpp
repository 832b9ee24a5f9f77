// Per-user folders by the XDG base directory rules, standing in for the Windows folders.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace morvik {

// $variable/dev.brisvandell.morvik when the variable holds an absolute path, else
// $HOME/{under_home}/dev.brisvandell.morvik; "neither {variable} nor HOME names an absolute
// folder" otherwise. Looks only at the environment: nothing is created.
Result<std::filesystem::path> xdg_app_folder(const char* variable, std::string_view under_home);

}  // namespace morvik
