// A start-up that stops before the program runs, told where the user sees it.
#pragma once

#include <string>

#include "app/dialogs.hpp"

namespace morvik::startup {

// The exit code of a start the program refused.
constexpr int refused_start_exit_code = 1;

// The reason on standard error and, when there are dialogs (the desktop with a display), in a
// message dialog titled "Morvik didn't start".
void tell_start_refused(const std::string& reason, app::Dialogs* dialogs);

}  // namespace morvik::startup
