// Reading a day file back: each line with the entry it holds, when it holds one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "library/activity_entry.hpp"

namespace morvik::library {

struct ActivityLine {
    std::string text;            // the line as stored, without its line feed
    std::optional<Entry> entry;  // none: not valid UTF-8, not an Entry, or empty
};

// Every line of the file in order, the last one also when it has no line feed; a line that
// cannot be read is passed over and reading goes on. None when the file cannot be opened or read.
std::optional<std::vector<ActivityLine>> read_activity_lines(const std::filesystem::path& file);

// The readable entries of the file in file order; none when it cannot be opened or read.
std::vector<Entry> read_activity_file(const std::filesystem::path& file);

}  // namespace morvik::library
