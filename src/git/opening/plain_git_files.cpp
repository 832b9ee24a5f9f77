// The plain-file check made before libgit2 opens a repository.
#include "git/opening/plain_git_files.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

#include "git/opening/bounded_config_files.hpp"
#include "git/opening/git_folder_location.hpp"

namespace morvik::git {

namespace fs = std::filesystem;

namespace {

// Checks that the file, when it exists (following links), is a regular file of at most `largest` bytes.
Status require_regular_if_present(const fs::path& file, std::uint64_t largest = UINT64_MAX) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return {};
    if (!S_ISREG(info.st_mode)) return fail(fmt::format("{} is not a regular file", file.string()));
    if (static_cast<std::uint64_t>(info.st_size) > largest)
        return fail(fmt::format("{} is larger than {} bytes", file.string(), largest));
    return {};
}

}  // namespace

Status require_plain_git_files(const std::string& path) {
    // Locating reads the `.git` file and `commondir` through the bounded reader.
    auto folders = locate_git_folders(fs::path{path});
    if (!folders) return fail(folders.error());
    if (!*folders) return {};
    const fs::path& git = (*folders)->git;
    for (const char* name : {"HEAD", "packed-refs"})
        if (auto plain = require_regular_if_present(git / name); !plain) return plain;
    if (auto plain = require_regular_if_present(git / "index", largest_index_file); !plain) return plain;
    if ((*folders)->common != git)
        if (auto plain = require_regular_if_present((*folders)->common / "packed-refs"); !plain) return plain;
    return require_bounded_config_files(**folders);
}

}  // namespace morvik::git
