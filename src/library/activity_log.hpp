// The activity log: what was done to the user's repositories, one JSON line an entry, in one
// file a UTC day under the data folder's "activity" folder, kept for 1 to 365 days (7 unless the
// user chose). It lives in AppState behind the "activity log" lock; every operation here runs
// with that lock held, so appends, prunes, reads and clears never overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "library/activity_day_files.hpp"
#include "library/activity_entry.hpp"
#include "library/activity_scope.hpp"

namespace morvik::library {

inline constexpr std::uint32_t default_log_days = 7;
inline constexpr std::uint32_t max_log_days = 365;

// A page of the status log: the newest entries of a scope before a given one, oldest first,
// and whether older ones remain.
struct ActivityPage {
    std::vector<Entry> entries;
    bool more = false;
};

constexpr auto json_shape(json::Tag<ActivityPage>) {
    using json::field;
    return json::record<ActivityPage>("ActivityPage", field("entries", &ActivityPage::entries),
                                      field("more", &ActivityPage::more));
}

class ActivityLog {
public:
    ActivityLog() = default;
    ActivityLog(std::filesystem::path folder, std::uint32_t days) : folder_(std::move(folder)), days_(days) {}

    const std::filesystem::path& folder() const { return folder_; }
    std::uint32_t days() const { return days_; }

    // Stamps the entry with the present time and the process's next counter value, blanks the
    // secrets (redact_secrets) in its text and command lines, and appends it to today's file;
    // the first entry of a day first removes the files of days no longer kept (a file that
    // cannot be removed is logged and the entry written anyway). Errors: "not a log kind:
    // {kind}" (nothing written, the counter unmoved), "could not create {folder}: {cause}",
    // "could not open {file}: {cause}", "could not write {file}: {cause}".
    Result<Entry> append(const NewEntry& entry, const std::vector<std::string>& secrets);

    // Keeps `days` from now on: writes settings.json, then removes the files no longer kept.
    // Errors: "keep logs for 1 to 365 days" (nothing changed), "could not create {folder}:
    // {cause}", the writer's error (the kept days unchanged), "could not remove {file}: {cause}"
    // (the new number already written and in force).
    Status set_days(std::uint32_t days);

    // Removes, newest first, the day files of days up to `today` - days; stops at the first that
    // cannot be removed: "could not remove {file}: {cause}".
    Status prune(std::int64_t today) const;

    std::vector<DayFile> day_files() const { return list_day_files(folder_); }

    // The newest `size` entries of the scope whose key is below `before`'s (all of the scope
    // without it), oldest first. Reads day files from the newest only as far as the page needs.
    ActivityPage read_page(const LogScope& scope, const std::optional<std::string>& before,
                           std::size_t size) const;

    // Removes the scope's entries from every day file: a file that keeps lines is rewritten
    // through write_atomic, a file left with none is deleted, a file with none of the scope is
    // not touched. Lines that cannot be read are kept as they are. Stops at the first failure:
    // "could not remove {file}: {cause}" or the writer's error.
    Status clear(const LogScope& scope) const;

private:
    std::filesystem::path folder_;
    std::uint32_t days_ = default_log_days;
};

// The log of the activity folder with the days kept that settings.json holds: 7 when it is
// missing, unreadable or not {"days": n}; 0 counts as 1 and more than 365 as 365. Writes nothing
// and creates no folder; never fails.
ActivityLog load_log_settings(const std::filesystem::path& folder);

// Only "info", "error" and "success" are kinds of entries. Error: "not a log kind: {kind}".
Status check_log_kind(const std::string& kind);

// Creates the folder with its parents. Error: "could not create {folder}: {cause}".
Status create_log_folder(const std::filesystem::path& folder);

}  // namespace morvik::library
