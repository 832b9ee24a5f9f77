// Following `.git` files and `commondir` the way libgit2 does, reading no more than a path.
#include "git/opening/git_folder_location.hpp"

#include <fmt/format.h>

#include "core/read_bounded_file.hpp"
#include "core/unicode_text.hpp"

namespace morvik::git {

namespace fs = std::filesystem;

namespace {

// A file that names a folder holds one path; git reads no more of it either.
constexpr std::uint64_t largest_folder_file = 64 * 1024;

// The first line of a small regular file, without its line end; none when it does not exist.
Result<std::optional<std::string>> first_line(const fs::path& file) {
    std::error_code ec;
    // Named as the other files of a git folder are; the bounded reader gives the system's text.
    if (fs::is_directory(file, ec)) return fail(fmt::format("{} is not a regular file", file.string()));
    auto text = read_bounded_file(file, largest_folder_file);
    if (!text) return fail(text.error());
    if (!*text) return std::optional<std::string>{};
    std::string line = (*text)->substr(0, (*text)->find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return std::optional<std::string>{std::move(line)};
}

// A folder named by a file (`.git`'s "gitdir: …", `commondir`), relative to the file's folder.
fs::path named_folder(const fs::path& base, const std::string& text) {
    fs::path named{text};
    return (named.is_absolute() ? named : base / named).lexically_normal();
}

Result<std::optional<fs::path>> git_folder_of(const fs::path& path) {
    const fs::path dot_git = path / ".git";
    std::error_code ec;
    if (fs::is_directory(dot_git, ec)) return std::optional<fs::path>{dot_git};
    if (!fs::exists(dot_git, ec)) return std::optional<fs::path>{path};
    auto line = first_line(dot_git);
    if (!line) return fail(line.error());
    constexpr std::string_view prefix = "gitdir:";
    if (!*line || !(*line)->starts_with(prefix)) return std::optional<fs::path>{};
    return std::optional<fs::path>{named_folder(path, trim((*line)->substr(prefix.size())))};
}

}  // namespace

Result<std::optional<GitFolders>> locate_git_folders(const fs::path& path) {
    auto git = git_folder_of(path);
    if (!git) return fail(git.error());
    if (!*git) return std::optional<GitFolders>{};
    auto common = first_line(**git / "commondir");
    if (!common) return fail(common.error());
    GitFolders folders{**git, **git};
    if (*common && !trim(**common).empty()) folders.common = named_folder(**git, trim(**common));
    return std::optional<GitFolders>{std::move(folders)};
}

}  // namespace morvik::git
