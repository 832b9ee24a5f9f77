// Civil dates from day numbers and back (the algorithms of H. Hinnant's "chrono-compatible
// low-level date algorithms"), in 128-bit arithmetic so that any name of a day file has a day.
#include "library/activity_calendar.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "core/clock.hpp"

namespace morvik::library {

namespace {

__extension__ typedef __int128 Wide;

constexpr std::int64_t millis_per_day = 86'400'000;
// Days from 0000-03-01 to 1970-01-01.
constexpr Wide epoch_shift = 719'468;

Wide floor_div(Wide a, Wide b) {
    Wide q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t saturated(Wide value) {
    constexpr Wide lowest = std::numeric_limits<std::int64_t>::min();
    constexpr Wide highest = std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(value < lowest ? lowest : value > highest ? highest : value);
}

}  // namespace

std::int64_t activity_time_now() {
    return std::max<std::int64_t>(0, now_unix_millis());
}

std::int64_t day_of_millis(std::int64_t millis) {
    return static_cast<std::int64_t>(floor_div(millis, millis_per_day));
}

std::int64_t day_number(std::int64_t year, std::int64_t month, std::int64_t day) {
    // Months beyond 1..12 move the year; the rest is the March-based count of the algorithm.
    Wide y = Wide{year} + floor_div(Wide{month} - 1, 12);
    Wide m = Wide{month} - 1 - floor_div(Wide{month} - 1, 12) * 12 + 1;
    if (m <= 2) y -= 1;
    Wide era = floor_div(y, 400);
    Wide year_of_era = y - era * 400;
    Wide day_of_year = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;
    Wide day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return saturated(era * 146'097 + day_of_era - epoch_shift + (Wide{day} - 1));
}

CalendarDate date_of_day(std::int64_t day_number) {
    Wide z = Wide{day_number} + epoch_shift;
    Wide era = floor_div(z, 146'097);
    Wide day_of_era = z - era * 146'097;
    Wide year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
    Wide day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    Wide shifted_month = (5 * day_of_year + 2) / 153;
    auto day = static_cast<unsigned>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    auto month = static_cast<unsigned>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    Wide year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return {saturated(year), month, day};
}

std::string day_file_name(std::int64_t day_number) {
    CalendarDate date = date_of_day(day_number);
    return fmt::format("{:04}-{:02}-{:02}.jsonl", date.year, date.month, date.day);
}

}  // namespace morvik::library
