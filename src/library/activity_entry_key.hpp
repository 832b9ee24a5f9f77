// The order of activity entries: an entry's id read as (time, counter), so that entries sort by
// time and, within one millisecond, in the order they were made.
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

namespace morvik::library {

struct EntryKey {
    std::int64_t time = 0;
    std::uint64_t counter = 0;

    friend auto operator<=>(const EntryKey&, const EntryKey&) = default;
};

// The id split at its first "-" (no "-": the counter part is "0"); a part that is not a number
// in range (an optional sign, then only digits; no "-" for the counter) counts as 0. Never fails.
EntryKey parse_entry_id(std::string_view id);

}  // namespace morvik::library
