#include "core/log_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/clock.hpp"
#include "support/temp_dir.hpp"

using namespace morvik;
using morvik::test::read_file;
using morvik::test::TempDir;
using morvik::test::write_file;
using testing::ElementsAre;
namespace fs = std::filesystem;

namespace {

// 2025-03-07 09:05:31 UTC
constexpr TimePoint rotation_moment{std::chrono::seconds(1741338331)};

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

RotatingLogFile open_log(const fs::path& folder) {
    auto log = RotatingLogFile::open(folder);
    EXPECT_TRUE(log.has_value()) << log.error();
    return std::move(*log);
}

class LogRotation : public testing::Test {
protected:
    TempDir dir;
    ManualClock clock{rotation_moment};
    ClockOverride use{clock};
};

}  // namespace

TEST_F(LogRotation, OpensMorvikLogForAppendingInANewFolder) {
    auto log = open_log(dir / "data" / "logs");
    ASSERT_TRUE(log.write("first\n").has_value());
    auto again = open_log(dir / "data" / "logs");
    ASSERT_TRUE(again.write("second\n").has_value());
    EXPECT_EQ(read_file(dir / "data" / "logs" / "Morvik.log"), "first\nsecond\n");
    // The log tells what the user worked on: only the user may read it.
    EXPECT_EQ(fs::status(dir / "data").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(dir / "data" / "logs").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(dir / "data" / "logs" / "Morvik.log").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(LogRotation, MakesAnOlderReadableLogTheUsersAlone) {
    write_file(dir / "Morvik.log", "old\n");
    fs::permissions(dir / "Morvik.log", fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read | fs::perms::others_read);
    auto log = open_log(dir.path());
    EXPECT_EQ(fs::status(dir / "Morvik.log").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(LogRotation, DeletesRotatedFilesBeyondTheThreeNewestWhenOpening) {
    for (const char* name : {"Morvik_2025-03-06_23-59-59.log", "Morvik_2024-12-31_10-00-00.log",
                             "Morvik_2025-01-15_08-30-00.log", "Morvik_2025-01-01_00-00-00.log.bak",
                             "Morvik_2025-02-01_00-00-00.log", "other.log"})
        write_file(dir / name, "old\n");
    auto log = open_log(dir.path());
    EXPECT_THAT(names_in(dir.path()),
                ElementsAre("Morvik.log", "Morvik_2025-01-15_08-30-00.log", "Morvik_2025-02-01_00-00-00.log",
                            "Morvik_2025-03-06_23-59-59.log", "other.log"));
}

TEST_F(LogRotation, MovesAFullFileToItsDatedNameBeforeTheLineThatWouldPassTheLimit) {
    write_file(dir / "Morvik.log", std::string(999'990, 'x'));
    auto log = open_log(dir.path());
    const std::string line(19, 'y');
    ASSERT_TRUE(log.write(line + "\n").has_value());
    EXPECT_THAT(names_in(dir.path()), ElementsAre("Morvik.log", "Morvik_2025-03-07_09-05-31.log"));
    EXPECT_EQ(read_file(dir / "Morvik.log"), line + "\n");
    EXPECT_EQ(fs::file_size(dir / "Morvik_2025-03-07_09-05-31.log"), 999'990u);
}

TEST_F(LogRotation, FillsAFileUpToTheLimitExactly) {
    write_file(dir / "Morvik.log", std::string(999'980, 'x'));
    auto log = open_log(dir.path());
    ASSERT_TRUE(log.write(std::string(19, 'y') + "\n").has_value());
    EXPECT_THAT(names_in(dir.path()), ElementsAre("Morvik.log"));
    EXPECT_EQ(fs::file_size(dir / "Morvik.log"), log_size_limit);
}

TEST_F(LogRotation, RotatesAFileAtTheLimitWhenOpening) {
    write_file(dir / "Morvik.log", std::string(log_size_limit, 'x'));
    auto log = open_log(dir.path());
    EXPECT_THAT(names_in(dir.path()), ElementsAre("Morvik.log", "Morvik_2025-03-07_09-05-31.log"));
    EXPECT_EQ(fs::file_size(dir / "Morvik.log"), 0u);
}

TEST_F(LogRotation, KeepsTheThreeNewestRotatedFiles) {
    for (const char* name : {"Morvik_2025-03-06_23-59-59.log", "Morvik_2024-12-31_10-00-00.log",
                             "Morvik_2025-01-15_08-30-00.log", "Morvik_notes.log", "other.log"})
        write_file(dir / name, "old\n");
    write_file(dir / "Morvik.log", std::string(log_size_limit - 1, 'x'));
    auto log = open_log(dir.path());
    ASSERT_TRUE(log.write("next\n").has_value());
    EXPECT_THAT(names_in(dir.path()),
                ElementsAre("Morvik.log", "Morvik_2025-01-15_08-30-00.log", "Morvik_2025-03-06_23-59-59.log",
                            "Morvik_2025-03-07_09-05-31.log", "Morvik_notes.log", "other.log"));
}

TEST_F(LogRotation, MovesAnEarlierFileOfTheSameSecondToBak) {
    auto log = open_log(dir.path());
    const std::string half(600'000, 'x');
    for (const char* mark : {"a", "b", "c"}) ASSERT_TRUE(log.write(mark + half).has_value());
    EXPECT_THAT(names_in(dir.path()), ElementsAre("Morvik.log", "Morvik_2025-03-07_09-05-31.log",
                                                  "Morvik_2025-03-07_09-05-31.log.bak"));
    EXPECT_EQ(read_file(dir / "Morvik_2025-03-07_09-05-31.log.bak"), "a" + half);
    EXPECT_EQ(read_file(dir / "Morvik_2025-03-07_09-05-31.log"), "b" + half);
    EXPECT_EQ(read_file(dir / "Morvik.log"), "c" + half);
}

TEST_F(LogRotation, LetsOneLineLongerThanTheLimitGrowAnEmptyFile) {
    auto log = open_log(dir.path());
    const std::string long_line(log_size_limit + 10, 'x');
    ASSERT_TRUE(log.write(long_line).has_value());
    EXPECT_THAT(names_in(dir.path()), ElementsAre("Morvik.log"));
    ASSERT_TRUE(log.write("next\n").has_value());
    EXPECT_EQ(read_file(dir / "Morvik.log"), "next\n");
}

TEST_F(LogRotation, FailsWhenTheFolderCannotBeMade) {
    write_file(dir / "file", "");
    auto log = RotatingLogFile::open(dir / "file" / "logs");
    ASSERT_FALSE(log.has_value());
    EXPECT_EQ(log.error(), "could not create " + (dir / "file" / "logs").string() + ": Not a directory");
}
