// Where the log files go.
#pragma once

#include <filesystem>
#include <optional>

#include "core/result.hpp"

namespace morvik {

// "logs" in the --data-dir folder when one is given, else the per-user log folder
// $XDG_STATE_HOME/dev.brisvandell.morvik/logs (default ~/.local/state/...), or
// "neither XDG_STATE_HOME nor HOME names an absolute folder". Nothing is created.
Result<std::filesystem::path> log_folder(const std::optional<std::filesystem::path>& data_dir_argument);

}  // namespace morvik
