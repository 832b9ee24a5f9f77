// The desktop application: start-up, the window shell and its event loop.
#include "app/run.hpp"

#include <spdlog/spdlog.h>

#include "core/app_identity.hpp"

namespace morvik::app {

int run() {
    // Start-up and the window shell are built into this step; until then it only reports.
    spdlog::info("{} {} started without a window", product_name, app_version);
    return 0;
}

}  // namespace morvik::app
