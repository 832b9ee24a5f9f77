// Commands that reach the window shell: the web view's developer tools and the folder picker.
#pragma once

#include <optional>
#include <string>

#include "app/app_handle.hpp"
#include "app/app_window.hpp"
#include "core/result.hpp"

namespace morvik::commands {

// Closes the calling window's developer tools when they are open, else opens them (also when
// their state cannot be told). Never fails.
Status toggle_devtools(app::AppWindow& window);

// The platform's folder picker, without title, starting folder or filter; waits for the user on
// the calling thread. The chosen folder's path; none when cancelled. Never fails.
std::optional<std::string> pick_repository_folder(app::AppHandle& app);

// A picked folder as a path: a path stays as it is; a "file" URL gives the path it names (host
// "localhost" or none: a local path; another host: "//{host}{path}"); any other URL, or a file
// URL without a path, gives none.
std::optional<std::string> picked_folder_path(const std::string& picked);

}  // namespace morvik::commands
