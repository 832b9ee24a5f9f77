// Appending entries to today's day file, and removing the files of days no longer kept.
#include "library/activity_log.hpp"

#include <fmt/format.h>

#include <atomic>

#include "core/append_line.hpp"
#include "core/logging.hpp"
#include "core/private_folder.hpp"
#include "core/unicode_text.hpp"
#include "library/activity_calendar.hpp"
#include "library/activity_redaction.hpp"

namespace morvik::library {

namespace {

namespace fs = std::filesystem;

// One counter for the whole process, whichever caller appends; with the millisecond it makes
// ids unique within a run.
std::atomic<std::uint64_t> entry_counter{0};

// Paths may hold bytes that are not UTF-8; they are replaced so that error messages stay valid
// text.
std::string shown(const fs::path& path) {
    return replace_invalid_utf8(path.native());
}

// Only the text and the command lines are redacted; repo_id, repo and kind are stored as given.
// The clock is read once, so the id and the time field agree.
Entry stamped(const NewEntry& request, const std::vector<std::string>& secrets) {
    Entry entry;
    entry.time = activity_time_now();
    // fetch_add returns the value before the addition, so callers never share a number: time 1000
    // with the counter at 5 gives "1000-5" and leaves 6.
    entry.id = fmt::format("{}-{}", entry.time, entry_counter.fetch_add(1));
    entry.repo_id = request.repo_id;
    entry.repo = request.repo;
    entry.kind = request.kind;
    entry.text = redact_secrets(request.text, secrets);
    for (const auto& line : request.commands) entry.commands.push_back(redact_secrets(line, secrets));
    if (request.agent) {
        entry.agent = true;
        entry.agent_name = request.agent->name;
        entry.agent_id = request.agent->id;
    }
    return entry;
}

// A check that fails counts as existing, so pruning runs only when the file is surely missing.
bool exists_for_sure(const fs::path& file) {
    std::error_code error;
    bool found = fs::exists(file, error);
    return found || error;
}

}  // namespace

Status check_log_kind(const std::string& kind) {
    if (kind == "info" || kind == "error" || kind == "success") return {};
    return fail(fmt::format("not a log kind: {}", kind));
}

Status create_log_folder(const fs::path& folder) {
    // The helper's result is true on failure, the reverse of the Status values tested elsewhere.
    if (auto error = create_private_folders(folder))
        return fail(fmt::format("could not create {}: {}", shown(folder), error.message()));
    return {};
}

Result<Entry> ActivityLog::append(const NewEntry& request, const std::vector<std::string>& secrets) {
    if (auto kind = check_log_kind(request.kind); !kind) return std::unexpected(kind.error());
    // The number is taken here, so a failure further down leaves a gap in the ids.
    Entry entry = stamped(request, secrets);
    if (auto made = create_log_folder(folder_); !made) return std::unexpected(made.error());
    // Taken from the entry's own time, not from a second clock reading, so an entry stamped just
    // before midnight lands in the file of its own day.
    const std::int64_t today = day_of_millis(entry.time);
    const fs::path file = folder_ / day_file_name(today);
    // A missing file marks the first entry of the day, so this has to be asked before the write
    // below.
    if (!exists_for_sure(file)) {
        // An old file that stays (held open by another program) must not stop the log.
        if (auto pruned = prune(today); !pruned)
            log_warn("morvik_lib::activity", "activity log: {}", pruned.error());
    }
    if (auto written = append_line(file, entry_line(entry), AppendSync::None); !written)
        return std::unexpected(written.error());
    // The caller gets the entry as stored, with the secrets already blanked.
    return entry;
}

Status ActivityLog::prune(std::int64_t today) const {
    for (const DayFile& old : day_files()) {
        // Today counts among the kept days: with today 20000 and 7 days, 19994 and later stay and
        // 19993 goes. Files dated after today stay too.
        if (old.day > today - static_cast<std::int64_t>(days_)) continue;
        if (auto removed = remove_day_file(old.path); !removed) return removed;
    }
    return {};
}

}  // namespace morvik::library
