// What the activity log tests share: a log over a fresh folder, a clock set to a chosen UTC
// moment, and entries to append.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/clock.hpp"
#include "library/activity_calendar.hpp"
#include "library/activity_log.hpp"
#include "support/temp_dir.hpp"

namespace morvik::library::test {

constexpr std::int64_t millis_per_day = 86'400'000;

// Milliseconds since the epoch of a UTC moment.
inline std::int64_t utc_millis(std::int64_t year, std::int64_t month, std::int64_t day,
                               std::int64_t hour = 12, std::int64_t millis = 0) {
    return day_number(year, month, day) * millis_per_day + hour * 3'600'000 + millis;
}

inline NewEntry info(std::string text, std::string repo_id = "r1") {
    return {.repo_id = std::move(repo_id),
            .repo = "repo",
            .kind = "info",
            .text = std::move(text),
            .commands = {},
            .agent = {}};
}

inline NewEntry by_agent(std::string text, std::string repo_id = "r1") {
    NewEntry entry = info(std::move(text), std::move(repo_id));
    entry.agent = ActivityAgent{"claude", 3};
    return entry;
}

class ActivityLogTest : public ::testing::Test {
protected:
    morvik::test::TempDir dir;
    std::filesystem::path folder = dir / "activity";
    ActivityLog log{folder, default_log_days};
    ManualClock clock{at(utc_millis(2025, 3, 7))};
    ClockOverride use_clock{clock};

    static TimePoint at(std::int64_t millis) { return TimePoint{std::chrono::milliseconds(millis)}; }
    void set_time(std::int64_t millis) { clock.set(at(millis)); }

    Entry append(const NewEntry& entry) {
        auto appended = log.append(entry, {});
        EXPECT_TRUE(appended.has_value()) << appended.error();
        return appended.value_or(Entry{});
    }

    std::filesystem::path day_file(std::int64_t year, std::int64_t month, std::int64_t day) const {
        return folder / day_file_name(day_number(year, month, day));
    }
};

}  // namespace morvik::library::test
