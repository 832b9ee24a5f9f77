// The log file of a folder, "Morvik.log", rotated by size into dated files of which the three
// newest are kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/file_descriptor.hpp"
#include "core/result.hpp"

namespace morvik {

inline constexpr std::uint64_t log_size_limit = 1'000'000;
inline constexpr std::size_t rotated_logs_kept = 3;

class RotatingLogFile {
public:
    // Creates the folder with its parents when missing (mode 0700), deletes the rotated files
    // beyond the three newest and opens Morvik.log (mode 0600) for appending; a file already at
    // the size limit is rotated first. Errors: "could not create {folder}: {cause}",
    // "could not open {file}: {cause}".
    static Result<RotatingLogFile> open(const std::filesystem::path& folder);

    // Appends one whole line. When it would take a file that holds something past the size
    // limit, the file is rotated first and the line starts a new one, so only a single line
    // longer than the limit makes a file grow past it. Errors: "could not write {file}: {cause}";
    // "could not rotate {file}: {cause}" after the line went to the unrotated file.
    Status write(std::string_view line);

private:
    explicit RotatingLogFile(std::filesystem::path folder) : folder_(std::move(folder)) {}
    Status open_current();
    Status rotate();

    std::filesystem::path folder_;
    FileDescriptor file_;
    std::uint64_t size_ = 0;
};

}  // namespace morvik
