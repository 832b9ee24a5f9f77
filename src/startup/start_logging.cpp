// Starting the desktop program's log.
#include "startup/start_logging.hpp"

#include "app/data_dir_argument.hpp"
#include "core/log_folder.hpp"
#include "core/logging.hpp"

namespace morvik::startup {

// Configures logging only once the log folder is found; either failure goes back to the caller as
// the status.
Status start_logging() {
    auto folder = log_folder(app::data_dir_argument());
    if (!folder) return fail(folder.error());
    return configure_logging(*folder);
}

}  // namespace morvik::startup
