// Clearing a scope of the status log from the day files.
#include <algorithm>

#include "core/write_atomic.hpp"
#include "library/activity_log.hpp"
#include "library/activity_read.hpp"

namespace morvik::library {

namespace {

namespace fs = std::filesystem;

bool is_blank(std::string_view line) {
    return std::ranges::all_of(line, [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// What a cleared file keeps: the entries outside the scope, and every line that is not an
// entry, which may be one of another day's format or a cut-off write and is not ours to drop.
std::string remaining_lines(const std::vector<ActivityLine>& lines, const LogScope& scope) {
    std::string remaining;
    for (const auto& line : lines) {
        bool keep = line.entry ? !is_in_scope(*line.entry, scope) : !is_blank(line.text);
        if (keep) remaining += line.text + "\n";
    }
    return remaining;
}

Status clear_file(const fs::path& file, const LogScope& scope) {
    auto lines = read_activity_lines(file);
    if (!lines) return {};  // an unreadable file is passed over
    bool touches_scope = std::ranges::any_of(
        *lines, [&](const ActivityLine& l) { return l.entry && is_in_scope(*l.entry, scope); });
    if (!touches_scope) return {};
    std::string remaining = remaining_lines(*lines, scope);
    if (!remaining.empty()) return write_atomic(file, remaining);
    return remove_day_file(file);
}

}  // namespace

Status ActivityLog::clear(const LogScope& scope) const {
    for (const DayFile& file : day_files())
        if (auto cleared = clear_file(file.path, scope); !cleared) return cleared;
    return {};
}

}  // namespace morvik::library
