// Day numbers (days since 1970-01-01) and dates of the proleptic Gregorian calendar, which name
// the activity log's day files.
#pragma once

#include <cstdint>
#include <string>

namespace morvik::library {

struct CalendarDate {
    std::int64_t year = 1970;
    unsigned month = 1;  // 1 to 12
    unsigned day = 1;    // 1 to 31
};

// The present time in milliseconds since 1970-01-01 UTC, 0 when the clock is earlier.
std::int64_t activity_time_now();

// The UTC day of a time in milliseconds since 1970-01-01.
std::int64_t day_of_millis(std::int64_t millis);

// The day number of a date, without range checks: month 13 counts into the next year, day 0 is
// the day before the first. Results beyond the signed 64-bit range stop at its ends.
std::int64_t day_number(std::int64_t year, std::int64_t month, std::int64_t day);

CalendarDate date_of_day(std::int64_t day_number);

// "{:04}-{:02}-{:02}.jsonl", the day file of the day.
std::string day_file_name(std::int64_t day_number);

}  // namespace morvik::library
