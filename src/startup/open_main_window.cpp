// Creating the main window from its configuration entry.
#include "startup/open_main_window.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/app_identity.hpp"
#include "startup/navigation_filters.hpp"

namespace morvik::startup {

// Looks for the label "main" among the shell's window labels before asking the shell to create
// that window, and passes the shell's own status on. Having no shell counts as success, so setup
// still completes.
Status open_main_window(app::AppHandle& app) {
    app::WindowShell* shell = app.window_shell();
    if (!shell) return {};
    const auto labels = shell->window_labels();
    if (std::ranges::find(labels, "main") == labels.end())
        return fail(fmt::format("{} has no main window", shell->config_file_name()));
    return shell->create_window("main", std::string(product_name),
                                app::WindowFilters{refuse_navigation, refuse_new_window});
}

}  // namespace morvik::startup
