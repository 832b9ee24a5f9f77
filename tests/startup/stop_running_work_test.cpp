// The end of the program: no thread of the fleet runs on into the destruction of static state.
#include "startup/stop_running_work.hpp"

#include <gtest/gtest.h>

#include "fleet/fleet_state.hpp"
#include "folder_app.hpp"
#include "startup/app_setup.hpp"
#include "support/temp_dir.hpp"

namespace morvik::startup {
namespace {

TEST(StopRunningWork, EndsTheFleetsThreadsWithTheJobs) {
    test::TempDir dir;
    FolderApp app{dir.path()};
    ASSERT_TRUE(app_setup(app).has_value());
    auto fleet = app.registry().find<fleet::Fleet>();
    ASSERT_TRUE(fleet);
    EXPECT_FALSE(fleet->shared->runtime.io().stopped());

    EXPECT_TRUE(stop_running_work(app));
    EXPECT_TRUE(fleet->shared->runtime.io().stopped());
    stop_running_work(app);  // a second end changes nothing
}

}  // namespace
}  // namespace morvik::startup
