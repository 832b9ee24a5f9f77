// One program per data folder: its stored files are read once at start and rewritten whole, so
// two programs on one folder would each overwrite what the other wrote, and a fleet call replayed
// to both would run twice.
#pragma once

#include <filesystem>

#include "core/file_descriptor.hpp"
#include "core/result.hpp"

namespace morvik::app {

// The data folder held for as long as this lives: an exclusive lock on "morvik.lock" in it. The
// kernel lets the lock go when the process ends, however it ends, so a crash leaves none behind;
// programs the process starts do not inherit it.
class DataFolderLock {
public:
    explicit DataFolderLock(FileDescriptor file) : file_(std::move(file)) {}

private:
    FileDescriptor file_;
};

// Takes the lock without waiting. Errors: "another Morvik is already running on the data folder
// {folder}", and "could not lock the data folder {folder}: {system error}".
Result<DataFolderLock> lock_data_folder(const std::filesystem::path& folder);

}  // namespace morvik::app
