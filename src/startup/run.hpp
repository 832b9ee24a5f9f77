// The desktop application mode.
#pragma once

namespace morvik::startup {

// Runs the desktop application and answers the process's exit code.
int run();

}  // namespace morvik::startup
