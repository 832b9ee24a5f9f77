#include "host_app.hpp"

#include "app/app_data_folder.hpp"

namespace morvik::test_host {

// The host is started with --data-dir, which app_data_folder reads from the process's own
// command line, exactly as in the desktop program.
Result<std::filesystem::path> HostApp::data_folder() {
    return app::app_data_folder();
}

}  // namespace morvik::test_host
