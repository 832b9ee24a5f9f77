// Folders and files of the program that only this user may read: the data folder holds SSH trust,
// agent rules and the activity log, so privacy must not rest on one folder's mode.
#pragma once

#include <filesystem>
#include <system_error>

namespace morvik {

// The mode of every stored file the program creates.
inline constexpr unsigned private_file_mode = 0600;

// Like create_directories, but every folder made is 0700. Existing folders keep their mode. An
// EEXIST from a concurrent creation of the same folder counts as success; a path that exists and
// is not a folder answers EEXIST.
std::error_code create_private_folders(const std::filesystem::path& folder);

}  // namespace morvik
