// Reading a stored file whole, where a missing file means an empty store.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace morvik {

// The file's bytes; none when it does not exist. Any other failure (a folder in its place, no
// permission) answers the system's text: "{description} (os error {code})"; a FIFO or a device
// in its place, or a file larger than any store, the bounded reader's (read_bounded_file.hpp).
Result<std::optional<std::string>> read_stored_file(const std::filesystem::path& path);

}  // namespace morvik
