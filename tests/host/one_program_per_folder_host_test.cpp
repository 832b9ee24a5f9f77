// Two programs on one data folder: the second stops before it reads or writes anything there,
// and a killed first one leaves no lock behind.
#include <gtest/gtest.h>
#include <signal.h>

#include "support/running_host.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {
namespace {

TEST(OneProgramPerFolder, ASecondHostStopsUntouchedAndAKilledFirstOneLeavesNoLock) {
    TempDir dir;
    const auto data = dir / "data";
    RunningHost first{data, dir / "first.log"};
    ASSERT_TRUE(first.is_serving()) << first.log();
    const auto log_before = read_file(data / "logs" / "Morvik.log");

    RunningHost second{data, dir / "second.log"};
    EXPECT_FALSE(second.is_serving());
    EXPECT_EQ(second.stop(), "exit 1");
    EXPECT_NE(second.log().find("another Morvik is already running on the data folder " + data.string()),
              std::string::npos)
        << second.log();
    EXPECT_EQ(read_file(data / "logs" / "Morvik.log"), log_before);

    ASSERT_EQ(::kill(first.pid(), SIGKILL), 0);
    ASSERT_TRUE(first.wait_until_ended());
    EXPECT_EQ(first.stop(), "signal 9");
    RunningHost third{data, dir / "third.log"};
    EXPECT_TRUE(third.is_serving()) << third.log();
}

}  // namespace
}  // namespace morvik::test
