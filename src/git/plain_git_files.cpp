// The plain-file check made before libgit2 opens a repository.
#include "git/plain_git_files.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <optional>

#include "core/read_bounded_file.hpp"
#include "core/unicode_text.hpp"

namespace morvik::git {

namespace fs = std::filesystem;

namespace {

Status require_regular_if_present(const fs::path& file) {
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (ec || !fs::exists(status) || fs::is_regular_file(status)) return {};
    return fail(fmt::format("{} is not a regular file", file.string()));
}

// A file that names a folder holds one path; git reads no more of it either.
constexpr std::uint64_t largest_folder_file = 64 * 1024;

// The first line of a small regular file, without its line end; none when it does not exist.
Result<std::optional<std::string>> first_line(const fs::path& file) {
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

// The git folder libgit2 would read for `path`, once the `.git` file on the way is known to be
// plain; none when there is nothing to check.
Result<std::optional<fs::path>> git_folder_of(const fs::path& path) {
    const fs::path dot_git = path / ".git";
    std::error_code ec;
    if (fs::is_directory(dot_git, ec)) return dot_git;
    if (!fs::exists(dot_git, ec)) return std::optional<fs::path>{path};
    if (auto plain = require_regular_if_present(dot_git); !plain) return fail(plain.error());
    auto line = first_line(dot_git);
    if (!line) return fail(line.error());
    constexpr std::string_view prefix = "gitdir:";
    if (!*line || !(*line)->starts_with(prefix)) return std::optional<fs::path>{};
    return named_folder(path, trim((*line)->substr(prefix.size())));
}

Status require_plain_files_in(const fs::path& folder, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (auto plain = require_regular_if_present(folder / name); !plain) return plain;
    return {};
}

}  // namespace

Status require_plain_git_files(const std::string& path) {
    auto git_folder = git_folder_of(fs::path{path});
    if (!git_folder) return fail(git_folder.error());
    if (!*git_folder) return {};
    const fs::path& folder = **git_folder;
    if (auto plain = require_plain_files_in(folder, {"commondir", "HEAD", "index", "packed-refs", "config"});
        !plain)
        return plain;
    auto common = first_line(folder / "commondir");
    if (!common) return fail(common.error());
    if (!*common || trim(**common).empty()) return {};
    return require_plain_files_in(named_folder(folder, trim(**common)), {"packed-refs", "config"});
}

}  // namespace morvik::git
