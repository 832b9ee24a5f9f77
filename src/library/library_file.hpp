// library.json: loading it at start-up, saving every edit, and the compact reply of the library
// commands.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "library/library.hpp"

namespace morvik::library {

// The library from the file's text; faults are the JSON reader's, with " at line L column C".
Result<Library> read_library(std::string_view text);

// A missing file is the empty library. Another read failure answers the system's text alone
// ("{description} (os error {code})"); a file that does not read as a library answers
// "{path} is corrupt: {cause}". Nothing is written either way.
Result<Library> load_library(const std::filesystem::path& path);

// The stored form (pretty, two-space indentation, no final line break) through write_atomic,
// whose error text is answered unchanged.
Status save_library(const Library& library, const std::filesystem::path& path);

// The stored form as text.
std::string stored_library_text(const Library& library);

// The reply form: the same records without any whitespace.
std::string serialize_library(const Library& library);

}  // namespace morvik::library
