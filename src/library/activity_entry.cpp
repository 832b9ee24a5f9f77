// Day-file lines to and from entries.
#include "library/activity_entry.hpp"

#include "core/unicode_text.hpp"

namespace morvik::library {

// JSON escapes line feeds inside strings and the compact layout adds none, so the one appended
// here is the only one and ends the record for split_lines.
std::string entry_line(const Entry& entry) {
    return json::write_json(entry, json::Layout::Compact) + "\n";
}

std::optional<Entry> read_entry_line(std::string_view line) {
    if (!is_valid_utf8(line)) return std::nullopt;
    auto value = json::parse_json(line);
    if (!value || !value->is_object()) return std::nullopt;
    auto entry = json::decode<Entry>(*value);
    if (!entry) return std::nullopt;
    return std::move(*entry);
}

}  // namespace morvik::library
