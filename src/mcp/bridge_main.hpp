// The --mcp-bridge mode: finds the data folder and the endpoint's name, then runs the session.
#pragma once

#include <filesystem>
#include <optional>

namespace morvik::mcp {

// The bridge's data folder when no --data-dir is given: the application's own default folder
// (default_data_folder), or none when the environment names none.
std::optional<std::filesystem::path> data_folder_for_bridge();

// Runs the bridge for the --data-dir value or none and answers the process's exit code: 2 with
// "morvik --mcp-bridge: no data folder on this machine" when there is no data folder, 2 with
// "morvik --mcp-bridge: {}" when the runtime cannot be built, else bridge_session's code.
// Writes nothing of its own to standard output.
int bridge_main(const std::optional<std::filesystem::path>& data_dir);

}  // namespace morvik::mcp
