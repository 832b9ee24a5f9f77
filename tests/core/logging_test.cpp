#include "core/logging.hpp"

#include <gtest/gtest.h>

#include "core/clock.hpp"
#include "support/temp_dir.hpp"

using namespace morvik;
using morvik::test::read_file;
using morvik::test::TempDir;

TEST(Logging, WritesEachLineToTheFileAndStandardOutputInUtc) {
    TempDir dir;
    ManualClock clock{TimePoint{std::chrono::seconds(1741338331)}};  // 2025-03-07 09:05:31 UTC
    ClockOverride use{clock};
    ASSERT_TRUE(configure_logging(dir / "data" / "logs").has_value());
    testing::internal::CaptureStdout();
    log_info("morvik_lib::commands", "opened {}", "/repos/a");
    log_warn("morvik_lib::agent_access", "{} is unreadable", "agent-access.json");
    log_error("morvik_lib", "refused {} navigation", 1);
    const std::string expected =
        "[2025-03-07][09:05:31][morvik_lib::commands][INFO] opened /repos/a\n"
        "[2025-03-07][09:05:31][morvik_lib::agent_access][WARN] agent-access.json is unreadable\n"
        "[2025-03-07][09:05:31][morvik_lib][ERROR] refused 1 navigation\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    EXPECT_EQ(read_file(dir / "data" / "logs" / "Morvik.log"), expected);
}

TEST(Logging, FailsWhenTheLogFileCannotBeOpened) {
    TempDir dir;
    std::filesystem::create_directories(dir / "Morvik.log");
    auto configured = configure_logging(dir.path());
    ASSERT_FALSE(configured.has_value());
    EXPECT_EQ(configured.error(), "could not open " + (dir / "Morvik.log").string() + ": Is a directory");
}
