// A command body waiting for a dialog is answered "cancelled" when the main loop has ended.
#include "shell/desktop_dialogs.hpp"

#include <gtest/gtest.h>

#include <future>

namespace morvik::shell {
namespace {

TEST(DesktopDialogs, BodiesWaitingWhenTheLoopEndsAreAnsweredCancelled) {
    DesktopDialogs dialogs;
    // Nothing runs the main loop here, so the dialogs are never shown: the bodies wait.
    auto folder = std::async(std::launch::async, [&] { return dialogs.pick_folder(); });
    auto confirmed =
        std::async(std::launch::async, [&] { return dialogs.confirm("Drop", "Drop it?", "Drop"); });
    EXPECT_EQ(folder.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    dialogs.shut_down();
    EXPECT_EQ(folder.get(), std::nullopt);
    EXPECT_FALSE(confirmed.get());
    // Later questions are answered at once.
    EXPECT_EQ(std::async(std::launch::async, [&] { return dialogs.pick_folder(); }).get(), std::nullopt);
}

}  // namespace
}  // namespace morvik::shell
