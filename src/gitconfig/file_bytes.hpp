// Whole files read for the preview, the import and the backup of generated files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morvik::gitconfig {

// The file's bytes, or none when it cannot be opened or read (a folder cannot).
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

}  // namespace morvik::gitconfig
