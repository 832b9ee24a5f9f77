// settings.json of the activity folder: how many days of files the log keeps.
#include <fmt/format.h>

#include <algorithm>

#include "core/read_stored_file.hpp"
#include "core/write_atomic.hpp"
#include "library/activity_calendar.hpp"
#include "library/activity_log.hpp"

namespace morvik::library {

namespace {

struct Settings {
    std::uint32_t days = default_log_days;
};

constexpr auto json_shape(json::Tag<Settings>) {
    return json::record<Settings>("Settings", json::field("days", &Settings::days));
}

std::optional<std::uint32_t> stored_days(const std::filesystem::path& file) {
    auto text = read_stored_file(file);
    if (!text || !*text) return std::nullopt;
    auto value = json::parse_json(**text);
    if (!value || !value->is_object()) return std::nullopt;
    auto settings = json::decode<Settings>(*value);
    if (!settings) return std::nullopt;
    return settings->days;
}

}  // namespace

ActivityLog load_log_settings(const std::filesystem::path& folder) {
    auto days = stored_days(folder / "settings.json");
    if (!days) return {folder, default_log_days};
    return {folder, std::clamp(*days, 1u, max_log_days)};
}

Status ActivityLog::set_days(std::uint32_t days) {
    if (days < 1 || days > max_log_days) return fail(fmt::format("keep logs for 1 to {} days", max_log_days));
    if (auto made = create_log_folder(folder_); !made) return made;
    auto text = json::write_json(Settings{days}, json::Layout::Compact);
    if (auto written = write_atomic(folder_ / "settings.json", text); !written) return written;
    days_ = days;
    return prune(day_of_millis(activity_time_now()));
}

}  // namespace morvik::library
