// One status read of the main work tree: ignored entries only, ignored folders not descended into.
#include "worktrees/worktree_ignored_entries.hpp"

#include <algorithm>
#include <filesystem>

#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/opening/worktree_paths.hpp"

namespace morvik::worktrees {
namespace fs = std::filesystem;
namespace {

// Lists what git ignores in the main work tree, as paths with folders marked by a final "/". The
// status list is filtered to ignored entries, each name passes through this function, and the
// results are sorted. ".worktrees" is dropped with or without its slash, and a file whose size
// cannot be read is kept without one.
std::optional<FolderEntry> entry_of(const std::string& main_folder, std::string path) {
    std::string bare = path;
    while (!bare.empty() && bare.back() == '/') bare.pop_back();
    if (bare == ".worktrees") return std::nullopt;
    if (path.ends_with('/')) return FolderEntry{std::move(path), true, std::nullopt};
    std::error_code ec;
    const fs::path full = fs::path(main_folder) / path;
    if (fs::is_directory(full, ec)) return FolderEntry{path + "/", true, std::nullopt};
    FolderEntry file{std::move(path), false, std::nullopt};
    const auto size = fs::file_size(full, ec);
    if (!ec) file.size = size;
    return file;
}

}  // namespace

Result<std::vector<FolderEntry>> worktree_ignored_entries(const std::string& path) {
    auto main = git::open_main_repository(path);
    if (!main) return fail(main.error());
    git_status_options options = GIT_STATUS_OPTIONS_INIT;
    options.flags = GIT_STATUS_OPT_INCLUDE_IGNORED;
    git_status_list* raw = nullptr;
    if (int rc = git_status_list_new(&raw, main->repo.get(), &options); rc < 0)
        return fail(git::take_git_error(rc).message);
    git::StatusList list{raw};
    std::vector<FolderEntry> entries;
    for (std::size_t i = 0, n = git_status_list_entrycount(list.get()); i < n; ++i) {
        const git_status_entry* status = git_status_byindex(list.get(), i);
        // The flag adds ignored entries to the status without leaving out changed files, so those
        // are skipped here.
        if (!(status->status & GIT_STATUS_IGNORED) || !status->index_to_workdir) continue;
        const char* name = status->index_to_workdir->new_file.path ? status->index_to_workdir->new_file.path
                                                                   : status->index_to_workdir->old_file.path;
        // Names that are not valid UTF-8 are left out of the list instead of being altered, since
        // a changed name would no longer lead to the file.
        if (!name || !is_valid_utf8(name)) continue;
        if (auto entry = entry_of(main->folder, name)) entries.push_back(std::move(*entry));
    }
    // Sorted after entry_of has added missing slashes, so the order fits the paths as returned.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FolderEntry& a, const FolderEntry& b) { return a.path < b.path; });
    return entries;
}

}  // namespace morvik::worktrees
