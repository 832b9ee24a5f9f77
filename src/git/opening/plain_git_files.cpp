// The plain-file check made before libgit2 opens a repository.
#include "git/opening/plain_git_files.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/read_bounded_file.hpp"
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

// The loose file of the reference a symbolic HEAD names ("ref: refs/heads/main"), which every
// reading of HEAD opens; none for a detached HEAD or a name that leaves the refs folder.
std::optional<fs::path> head_branch_file(const fs::path& head, const fs::path& common) {
    auto text = read_bounded_file(head, largest_head_file);
    if (!text || !*text) return std::nullopt;
    std::string_view line = **text;
    if (!line.starts_with("ref:")) return std::nullopt;
    line.remove_prefix(4);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    if (!line.starts_with("refs/") || line.find("..") != std::string_view::npos ||
        line.find('\0') != std::string_view::npos)
        return std::nullopt;
    return common / std::string(line);
}

// A folder in place of the branch file is libgit2's to report; a FIFO or device would make its
// read wait.
Status require_plain_branch_file(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return {};
    return require_regular_if_present(file, largest_head_file);
}

// The work folder's files the readers parse as configuration, when `path` is a work folder.
Status require_bounded_work_folder_files(const fs::path& path) {
    std::error_code ignored;
    if (!fs::exists(path / ".git", ignored)) return {};
    for (const char* name : {".gitmodules", ".lfsconfig"})
        if (auto bounded = require_bounded_config_file(path / name); !bounded) return bounded;
    return {};
}

}  // namespace

Status require_plain_git_files(const std::string& path) {
    // Locating reads the `.git` file and `commondir` through the bounded reader.
    auto folders = locate_git_folders(fs::path{path});
    if (!folders) return fail(folders.error());
    if (!*folders) return {};
    const fs::path& git = (*folders)->git;
    const fs::path& common = (*folders)->common;
    if (auto plain = require_regular_if_present(git / "HEAD", largest_head_file); !plain) return plain;
    if (auto branch = head_branch_file(git / "HEAD", common))
        if (auto plain = require_plain_branch_file(*branch); !plain) return plain;
    if (auto plain = require_regular_if_present(git / "packed-refs", largest_packed_refs_file); !plain)
        return plain;
    if (auto plain = require_regular_if_present(git / "index", largest_index_file); !plain) return plain;
    if (common != git)
        if (auto plain = require_regular_if_present(common / "packed-refs", largest_packed_refs_file); !plain)
            return plain;
    if (auto bounded = require_bounded_config_files(**folders); !bounded) return bounded;
    return require_bounded_work_folder_files(fs::path{path});
}

}  // namespace morvik::git
