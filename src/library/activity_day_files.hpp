// The day files of the activity folder: "{year}-{month}-{day}.jsonl", one per UTC day.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace morvik::library {

struct DayFile {
    std::int64_t day = 0;  // days since 1970-01-01
    std::filesystem::path path;
};

// The day a file name stands for: valid UTF-8 ending in ".jsonl", the rest split at its first
// two "-" into year, month and day, each a decimal integer with an optional sign within the
// signed 64-bit range. None for any other name (notes.jsonl, 2025-01.jsonl, settings.json).
std::optional<std::int64_t> day_of_file_name(std::string_view name);

// The folder's day files, newest day first; files of one day keep the listing's order. A folder
// that cannot be listed (or is missing) has none; entries that cannot be read are passed over.
std::vector<DayFile> list_day_files(const std::filesystem::path& folder);

// Deletes a day file. Error: "could not remove {file}: {cause}".
Status remove_day_file(const std::filesystem::path& file);

}  // namespace morvik::library
