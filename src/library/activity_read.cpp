// Day files to entries, and the status log's pages.
#include "library/activity_read.hpp"

#include <algorithm>

#include "core/read_stored_file.hpp"
#include "library/activity_entry_key.hpp"
#include "library/activity_log.hpp"

namespace morvik::library {

namespace {

namespace fs = std::filesystem;

// A closing line feed adds no empty line: "a\nb" and "a\nb\n" both give two lines.
std::vector<ActivityLine> split_lines(std::string_view bytes) {
    std::vector<ActivityLine> lines;
    while (!bytes.empty()) {
        auto end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        // The carriage return is dropped for parsing only; the stored text keeps it, so clear()
        // can write the line back unchanged.
        std::string_view content = line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
        lines.push_back({std::string(line), read_entry_line(content)});
        // Without the test for npos, end + 1 would wrap to 0 and the loop would never finish on a
        // last line without a line feed.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return lines;
}

// The file's entries in the scope and before `before`, by key, smallest first; equal keys keep
// the file's order.
std::vector<Entry> entries_of_page(const fs::path& file, const LogScope& scope,
                                   const std::optional<EntryKey>& before) {
    std::vector<Entry> entries = read_activity_file(file);
    std::erase_if(entries, [&](const Entry& e) {
        // Strictly below, so a caller that passes the oldest id of one page gets the next page
        // without that entry again.
        return !is_in_scope(e, scope) || (before && !(parse_entry_id(e.id) < *before));
    });
    std::ranges::stable_sort(entries, {}, [](const Entry& e) { return parse_entry_id(e.id); });
    return entries;
}

}  // namespace

std::optional<std::vector<ActivityLine>> read_activity_lines(const fs::path& file) {
    auto bytes = read_stored_file(file);
    // Both a failed read and a result holding no bytes become none.
    if (!bytes || !*bytes) return std::nullopt;
    return split_lines(**bytes);
}

std::vector<Entry> read_activity_file(const fs::path& file) {
    std::vector<Entry> entries;
    auto lines = read_activity_lines(file);
    if (!lines) return entries;
    for (auto& line : *lines)
        if (line.entry) entries.push_back(std::move(*line.entry));
    return entries;
}

ActivityPage ActivityLog::read_page(const LogScope& scope, const std::optional<std::string>& before,
                                    std::size_t size) const {
    std::optional<EntryKey> before_key;
    // An id without readable numbers becomes the key (0, 0), below which no entry sorts, so the
    // page comes out empty.
    if (before) before_key = parse_entry_id(*before);
    std::vector<Entry> newest_first;
    for (const DayFile& file : day_files()) {
        auto entries = entries_of_page(file.path, scope, before_key);
        // Each file's entries arrive smallest key first and are appended in reverse, which
        // continues the newest-first order of the files.
        newest_first.insert(newest_first.end(), std::make_move_iterator(entries.rbegin()),
                            std::make_move_iterator(entries.rend()));
        // Reads on until there is one entry more than asked for, since only that proves older ones
        // remain. With size 2 and files of 2 and 3 entries, the first is not enough; after the
        // second there are 5, and more is true.
        if (newest_first.size() > size) break;
    }
    ActivityPage page;
    page.more = newest_first.size() > size;
    // Cuts from the back, where the oldest entries are; the reversal below then puts the page
    // oldest first.
    if (page.more) newest_first.resize(size);
    page.entries.assign(std::make_move_iterator(newest_first.rbegin()),
                        std::make_move_iterator(newest_first.rend()));
    return page;
}

}  // namespace morvik::library
