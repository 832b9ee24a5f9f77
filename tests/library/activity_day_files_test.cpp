#include "library/activity_day_files.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "library/activity_calendar.hpp"
#include "library/activity_entry_key.hpp"
#include "support/temp_dir.hpp"

namespace morvik::library {
namespace {

namespace fs = std::filesystem;

TEST(DayNumbers, FollowTheProlepticGregorianCalendarBothWays) {
    // Day numbers as Python's datetime.date counts them from 1970-01-01.
    const struct {
        std::int64_t year, month, day, number;
    } cases[] = {
        {1970, 1, 1, 0},     {1969, 12, 31, -1},   {2000, 2, 29, 11016}, {2024, 3, 1, 19783},
        {2025, 1, 1, 20089}, {2025, 2, 28, 20147}, {1, 1, 1, -719162},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(day_number(c.year, c.month, c.day), c.number);
        CalendarDate date = date_of_day(c.number);
        EXPECT_EQ(date.year, c.year);
        EXPECT_EQ(date.month, c.month);
        EXPECT_EQ(date.day, c.day);
    }
    EXPECT_EQ(day_file_name(20089), "2025-01-01.jsonl");
    EXPECT_EQ(day_file_name(day_of_millis(20089LL * 86'400'000 - 1)), "2024-12-31.jsonl");
}

TEST(DayFileNames, NameADayOnlyInTheDayFileForm) {
    constexpr auto none = std::optional<std::int64_t>{};
    constexpr auto top = std::numeric_limits<std::int64_t>::max();
    const struct {
        std::string name;
        std::optional<std::int64_t> day;
    } cases[] = {
        {"2025-01-01.jsonl", 20089},
        {"2025-1-1.jsonl", 20089},
        {"+2025-+01-01.jsonl", 20089},
        {"2025-13-01.jsonl", 20454},  // month 13 counts into the next year
        {"2025-03-00.jsonl", 20147},  // day 0 is the day before the first
        {"2025-01--1.jsonl", 20087},  // only the day part can carry a "-"
        {"2025-01-01-extra.jsonl", none},
        {"9223372036854775807-12-31.jsonl", top},
        {"9223372036854775808-01-01.jsonl", none},
        {"notes.jsonl", none},
        {"2025-01.jsonl", none},
        {"2025-01-01.json", none},
        {"settings.json", none},
        {"2025-01-0x.jsonl", none},
        {"2025- 1-01.jsonl", none},
        {"-2025-01-01.jsonl", none},
        {"2025-01-01.jsonl.tmp", none},
        {"\xff-01-01.jsonl", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(day_of_file_name(c.name), c.day);
    }
}

TEST(DayFileList, ListsDayFilesNewestFirstAndNothingElse) {
    test::TempDir dir;
    for (std::string name : {"2025-01-02.jsonl", "notes.jsonl", "2024-12-31.jsonl", "2025-01-10.jsonl",
                             "settings.json", "2025-01.jsonl"})
        test::write_file(dir / name, "");
    std::vector<std::string> names;
    for (const DayFile& file : list_day_files(dir.path())) names.push_back(file.path.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"2025-01-10.jsonl", "2025-01-02.jsonl", "2024-12-31.jsonl"}));
    EXPECT_TRUE(list_day_files(dir / "missing").empty());
}

TEST(EntryIds, ReadAsTimeAndCounterWithBadPartsCountingAsZero) {
    constexpr auto top = std::numeric_limits<std::uint64_t>::max();
    const struct {
        std::string id;
        EntryKey key;
    } cases[] = {
        {"1741348800000-7", {1741348800000, 7}},
        {"1000", {1000, 0}},
        {"+12-+3", {12, 3}},
        {"12--3", {12, 0}},
        {"-12-3", {0, 0}},  // split at the first "-": the time part is empty
        {"x-3", {0, 3}},
        {"5-18446744073709551615", {5, top}},
        {"5-18446744073709551616", {5, 0}},
        {"9223372036854775808-1", {0, 1}},
        {"", {0, 0}},
        {" 5-1", {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(parse_entry_id(c.id), c.key);
    }
    EXPECT_LT(parse_entry_id("999-5"), parse_entry_id("1000-0"));
}

}  // namespace
}  // namespace morvik::library
