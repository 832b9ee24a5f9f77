// Files made to look old: only files settled for longer than a clock step are trusted to show a
// later change, so what is read from files just written is never kept.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace morvik::test {

// As if everything under `folder` (links aside) had been written an hour ago.
inline void age_files(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_symlink()) fs::last_write_time(entry.path(), old);
    fs::last_write_time(folder, old);
}

// The ways a file is rewritten in place with its old modification time put back.
enum class TimePutBack { RsyncInPlace, CopyPreserving, TouchReference };

inline const char* name_of(TimePutBack how) {
    switch (how) {
        case TimePutBack::RsyncInPlace:
            return "written in place, time set back";
        case TimePutBack::CopyPreserving:
            return "cp -p over it";
        case TimePutBack::TouchReference:
            return "written, then touch -r";
    }
    return "";
}

// `file` rewritten with `text` (of its old size), its inode and modification time kept: only its
// change time tells.
inline void rewrite_with_old_time(const std::filesystem::path& file, const std::string& text,
                                  TimePutBack how) {
    namespace fs = std::filesystem;
    auto time = fs::last_write_time(file);
    fs::path aside = file.string() + ".aside";
    auto quoted = [](const fs::path& p) { return "'" + p.string() + "'"; };
    switch (how) {
        case TimePutBack::RsyncInPlace:
            std::ofstream(file, std::ios::in | std::ios::out) << text;
            fs::last_write_time(file, time);
            break;
        case TimePutBack::CopyPreserving:
            std::ofstream(aside) << text;
            fs::last_write_time(aside, time);
            ASSERT_EQ(std::system(("cp -p " + quoted(aside) + " " + quoted(file)).c_str()), 0);
            break;
        case TimePutBack::TouchReference:
            ASSERT_EQ(std::system(("cp -p " + quoted(file) + " " + quoted(aside)).c_str()), 0);
            std::ofstream(file, std::ios::in | std::ios::out) << text;
            ASSERT_EQ(std::system(("touch -r " + quoted(aside) + " " + quoted(file)).c_str()), 0);
            break;
    }
    fs::remove(aside);
}

}  // namespace morvik::test
