// The data folder that holds every stored file of the program.
#pragma once

#include <filesystem>
#include <optional>

#include "core/result.hpp"

namespace morvik::app {

// The data folder for a data-folder argument or none: the argument unchanged, else the
// per-user folder (default_data_folder); created with every missing parent, mode 0700.
// Errors: "no app data directory: {}" (the reason), "could not create {}: {}" (the folder, the
// system's error).
Result<std::filesystem::path> data_folder_for(const std::optional<std::filesystem::path>& data_dir);

// data_folder_for the process's own --data-dir argument. Looked up again on every call.
Result<std::filesystem::path> app_data_folder();

}  // namespace morvik::app
