// Process entry: the version line, the agent bridge, or the desktop application.
#pragma once

#include <span>
#include <string>

namespace morvik::startup {

enum class Mode { Version, Bridge, Application };

// The mode these arguments (those after the program name) ask for: Version when any of them is
// exactly "--version" or "-V", else Bridge when any is exactly "--mcp-bridge", else Application.
Mode mode_from_arguments(std::span<const std::string> args);

// The process's entry: reads its own command line, runs the chosen mode and answers the exit
// code (0 after the version line, the bridge's code, or the application's).
int choose_mode();

// The bridge mode: the agent bridge with the --data-dir argument or none.
int run_bridge_mode();

}  // namespace morvik::startup
