// Where the program keeps what it learnt of a repository's commits for later starts: one folder
// in its data folder, set once at start-up (the engine knows nothing of the data folder itself),
// a file per repository and kind, named by its common git folder. Never the user's repository.
#pragma once

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace morvik::git {

// The folder, or none (the default), which keeps nothing on disk. Each call also counts as a new
// start: what was read from the files before is read again.
void set_cache_folder(std::optional<std::filesystem::path> folder);

// Rises with every set_cache_folder.
std::uint64_t cache_folder_generation();

// The repository's file of this kind ("nodes", "answers"); none without a folder, and none for a
// repository whose parents are cut or replaced (a shallow clone, grafts).
std::optional<std::filesystem::path> cache_file_of(git_repository* repo, std::string_view kind);

// Replaces the file through write_atomic, making the folder (the user's alone) first. Failures are
// logged only: a cached file only saves time.
void write_cache_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace morvik::git
