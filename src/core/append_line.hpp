// Appending one line to a file of lines (the activity day files, journals in the data folder).
#pragma once

#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace morvik {

enum class AppendSync { None, ToDisk };

// Appends `line` (which ends in its own line feed) to `file`, made with the user's mode alone if
// missing. A line left without its line feed by a write that failed half-way is ended first, so
// the new line is never glued onto it. ToDisk flushes the data before answering. Errors: "could
// not open {file}: {cause}", "could not write {file}: {cause}".
Status append_line(const std::filesystem::path& file, const std::string& line, AppendSync sync);

}  // namespace morvik
