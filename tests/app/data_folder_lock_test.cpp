// One holder of the data folder's lock at a time, none inherited by the programs it starts.
#include "app/data_folder_lock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

using namespace morvik;

TEST(DataFolderLock, OneHolderAtATimeAndNoneInheritedByTheProgramsItStarts) {
    test::TempDir data;
    std::optional<app::DataFolderLock> first;
    {
        auto lock = app::lock_data_folder(data.path());
        ASSERT_TRUE(lock) << lock.error();
        first.emplace(std::move(*lock));
    }
    auto second = app::lock_data_folder(data.path());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "another Morvik is already running on the data folder " + data.path().string());

    // A program started while the lock is held and still running after it goes holds nothing.
    const auto marker = data / "started";
    const std::string script = "touch '" + marker.string() + "'; sleep 3";
    std::jthread child{[&] { test::run_program({"sh", "-c", script}); }};
    while (!std::filesystem::exists(marker)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    first.reset();
    EXPECT_TRUE(app::lock_data_folder(data.path()));
}
