// The setup step: runs once when the application starts, before any window exists. It finds the
// data folder, loads the stores, builds the shared AppState and registers it with the
// application. Any error it answers is fatal to the start.
#pragma once

#include "app/app_handle.hpp"
#include "core/result.hpp"

namespace morvik::startup {

// The steps in their order; the first failure ends the step with its text. Errors include
// app_data_folder's texts and "the known hosts file has no folder".
Status app_setup(app::AppHandle& app);

}  // namespace morvik::startup
