// The last step of setup: the main window, from the configuration entry labelled "main".
#pragma once

#include "app/app_handle.hpp"
#include "core/result.hpp"

namespace morvik::startup {

// Creates the window titled with the product name, with refuse_navigation and
// refuse_new_window as its filters; its handle is not kept. Without a window shell (the
// headless test host) nothing is made. Errors: "{configuration file} has no main window", the
// shell's texts of building and creating the window.
Status open_main_window(app::AppHandle& app);

}  // namespace morvik::startup
