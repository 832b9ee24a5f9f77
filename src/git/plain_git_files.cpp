// The plain-file check made before libgit2 opens a repository.
#include "git/plain_git_files.hpp"

#include <fmt/format.h>

#include <filesystem>

#include "git/git_folder_location.hpp"

namespace morvik::git {

namespace fs = std::filesystem;

namespace {

// The status is taken through links, so a link to a FIFO is refused while a link to a regular file
// passes. An absent name passes, since files such as packed-refs need not exist.
Status require_regular_if_present(const fs::path& file) {
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (ec || !fs::exists(status) || fs::is_regular_file(status)) return {};
    return fail(fmt::format("{} is not a regular file", file.string()));
}

// Stops at the first name that fails, so the error names one file even when several are wrong.
Status require_plain_files_in(const fs::path& folder, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (auto plain = require_regular_if_present(folder / name); !plain) return plain;
    return {};
}

}  // namespace

Status require_plain_git_files(const std::string& path) {
    // Locating reads the `.git` file and `commondir` through the bounded reader.
    auto folders = locate_git_folders(fs::path{path});
    if (!folders) return fail(folders.error());
    if (!*folders) return {};
    if (auto plain = require_plain_files_in((*folders)->git, {"HEAD", "index", "packed-refs", "config"}); !plain)
        return plain;
    // In a linked worktree the two folders differ: HEAD and index are its own, while packed-refs
    // and config lie in the common folder. Elsewhere they are equal and a second pass would repeat
    // the first.
    if ((*folders)->common == (*folders)->git) return {};
    return require_plain_files_in((*folders)->common, {"packed-refs", "config"});
}

}  // namespace morvik::git
