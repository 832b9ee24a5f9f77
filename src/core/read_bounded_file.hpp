// The one reader of whole files the program reads itself, inside repositories and in its data
// folder: only regular files, and only up to a size such a file can sensibly have, so that a link
// to /dev/zero, a FIFO or a huge sparse file answers at once instead of waiting or filling memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace morvik {

// The file's bytes; none when it does not exist. Links are followed. Errors: "{path} is not a
// regular file" (a FIFO, a device, a socket), "{path} is larger than {largest} bytes", and for
// any other failure (a folder in its place, no permission) the system's text: "{description}
// (os error {code})". Never waits on the file: it is opened without blocking.
Result<std::optional<std::string>> read_bounded_file(const std::filesystem::path& path,
                                                     std::uint64_t largest);

}  // namespace morvik
