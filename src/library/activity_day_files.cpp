// Finding the day files among what the activity folder holds.
#include "library/activity_day_files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "core/unicode_text.hpp"
#include "library/activity_calendar.hpp"
#include "library/decimal_integer.hpp"

namespace morvik::library {

namespace fs = std::filesystem;

// Works on the name alone and never opens the file. The numbers go to day_number without a range
// check, so 2025-13-01.jsonl and 2026-01-01.jsonl stand for the same day.
std::optional<std::int64_t> day_of_file_name(std::string_view name) {
    constexpr std::string_view suffix = ".jsonl";
    if (!is_valid_utf8(name) || !name.ends_with(suffix)) return std::nullopt;
    std::string_view stem = name.substr(0, name.size() - suffix.size());
    auto first = stem.find('-');
    if (first == std::string_view::npos) return std::nullopt;
    // Later dashes stay in the day part, so "2025-01--3" reads as day -3, which is 2024-12-28. A
    // leading dash is itself the first split and leaves the year empty.
    auto second = stem.find('-', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    auto year = read_decimal<std::int64_t>(stem.substr(0, first));
    auto month = read_decimal<std::int64_t>(stem.substr(first + 1, second - first - 1));
    auto day = read_decimal<std::int64_t>(stem.substr(second + 1));
    if (!year || !month || !day) return std::nullopt;
    return day_number(*year, *month, *day);
}

std::vector<DayFile> list_day_files(const fs::path& folder) {
    std::vector<DayFile> files;
    std::error_code error;
    fs::directory_iterator listing{folder, error};
    // The error code keeps a missing folder from throwing; it simply yields no files.
    if (error) return files;
    for (auto it = listing; it != fs::directory_iterator{}; it.increment(error)) {
        if (error) break;
        if (auto day = day_of_file_name(it->path().filename().native())) files.push_back({*day, it->path()});
    }
    // Newest first lets ActivityLog::read_page stop as soon as it has enough entries.
    std::ranges::stable_sort(files, [](const DayFile& a, const DayFile& b) { return a.day > b.day; });
    return files;
}

Status remove_day_file(const fs::path& file) {
    std::error_code error;
    fs::remove(file, error);
    // Removing a file that is already gone sets no error and so counts as success.
    if (error)
        return fail(
            fmt::format("could not remove {}: {}", replace_invalid_utf8(file.native()), error.message()));
    return {};
}

}  // namespace morvik::library
