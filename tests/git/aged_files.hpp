// Files made to look old: only files settled for longer than a clock step are trusted to show a
// later change, so what is read from files just written is never kept.
#pragma once

#include <chrono>
#include <filesystem>

namespace morvik::test {

// As if everything under `folder` (links aside) had been written an hour ago.
inline void age_files(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_symlink()) fs::last_write_time(entry.path(), old);
    fs::last_write_time(folder, old);
}

}  // namespace morvik::test
