// The per-user data folder of the program when no --data-dir is given.
#pragma once

#include <filesystem>

#include "core/result.hpp"

namespace morvik {

// $XDG_DATA_HOME/dev.brisvandell.morvik when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/dev.brisvandell.morvik; the reason when neither gives one. Looks only at
// the environment: the folder is not created. The application and the agent bridge both use
// this, so that they agree on the folder and thus on the agent endpoint's name.
Result<std::filesystem::path> default_data_folder();

}  // namespace morvik
