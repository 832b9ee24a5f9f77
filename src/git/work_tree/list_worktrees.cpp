// The worktrees of a repository, read through the main repository so that a linked worktree
// sees the same list as its main folder.
#include "git/work_tree/list_worktrees.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/opening/libgit2_init.hpp"
#include "git/opening/open_repo.hpp"
#include "git/opening/worktree_paths.hpp"
#include "git/references/current_head.hpp"
#include "git/work_tree/count_changed_files.hpp"

namespace morvik::git {
namespace {

// Skip leaves the row's count untouched, so a caller can tell "not counted" from a count only by
// what it asked for. A failed count is passed up through main_row, linked_row and rows_from_main,
// so one failure ends the whole listing.
Status add_count(WorktreeInfo& row, git_repository* repo, ChangedFiles changed_files) {
    if (changed_files == ChangedFiles::Skip) return {};
    auto count = count_changed_files(repo);
    if (!count) return fail(count.error());
    row.changed_files = *count;
    return {};
}

// `asked`: the resolved key of the folder asked about, so that a folder named through a link or
// relatively is still the current one.
Result<WorktreeInfo> main_row(git_repository* main, const std::string& folder, const std::string& asked,
                              ChangedFiles changed_files) {
    WorktreeInfo row;
    row.path = worktree_display_path(folder);
    row.is_main = true;
    // Both sides come from resolved_folder_key; row.path is the display form and would not compare
    // reliably with `asked`.
    row.is_current = resolved_folder_key(folder) == asked;
    auto head = worktree_head(main);
    row.branch = std::move(head.branch);
    row.head = std::move(head.head);
    if (auto counted = add_count(row, main, changed_files); !counted) return fail(counted.error());
    return row;
}

// One linked worktree; none when libgit2 cannot look it up.
Result<std::optional<WorktreeInfo>> linked_row(git_repository* main, const std::string& name,
                                               const std::string& asked, ChangedFiles changed_files) {
    git_worktree* raw = nullptr;
    // An empty optional, not an error: rows_from_main passes over this name and goes on with the
    // next one.
    if (git_worktree_lookup(&raw, main, name.c_str()) < 0) return std::nullopt;
    Worktree worktree{raw};
    WorktreeInfo row;
    row.name = name;
    // The pointer belongs to the worktree handle, so it may be used only while `worktree` lives.
    const char* folder = git_worktree_path(worktree.get());
    row.path = worktree_display_path(folder);
    row.is_current = resolved_folder_key(folder) == asked;
    // libgit2 gives a positive number for a lock, 0 for none and a negative one for an error, so a
    // lock state that cannot be read shows as unlocked.
    row.locked = git_worktree_is_locked(nullptr, worktree.get()) > 0;
    // Name, path, is_current and locked are filled in before this check, so that a missing
    // worktree's row still carries them. Its branch, head and count stay as WorktreeInfo starts
    // them.
    if (git_worktree_validate(worktree.get()) < 0) {
        row.missing = true;
        return row;
    }
    auto repo = open_repository_configured(worktree.get());
    // A worktree can pass the validation and still not open as a repository; it gets the same kind
    // of row.
    if (!repo) {
        row.missing = true;
        return row;
    }
    auto head = worktree_head(repo->get());
    row.branch = std::move(head.branch);
    row.head = std::move(head.head);
    // Unlike a folder that does not open, a count that fails here is not turned into `missing`: it
    // fails the list.
    if (auto counted = add_count(row, repo->get(), changed_files); !counted) return fail(counted.error());
    return row;
}

Result<std::vector<std::string>> linked_names(git_repository* main) {
    StrArray names;
    if (int rc = git_worktree_list(&names.raw, main); rc < 0) return fail(take_git_error(rc).message);
    std::vector<std::string> out;
    // Names that are not UTF-8 are left out here, so their worktrees get no row at all.
    for (std::size_t i = 0; i < names.raw.count; ++i)
        if (is_valid_utf8(names.raw.strings[i])) out.emplace_back(names.raw.strings[i]);
    // Compares bytes, not numbers or letters regardless of case: "fix10" comes before "fix9", and
    // "Zeta" before "alpha".
    std::stable_sort(out.begin(), out.end());
    return out;
}

// A repository opened at its working folder whose git folder is that folder's ".git", as the main
// repository opened from its common git folder would be.
bool is_plain_main(git_repository* repo) {
    // libgit2 ends the working folder with a slash, so "/work/app/" becomes "/work/app/.git"
    // below. A repository without a working folder gives null.
    const char* work = git_repository_workdir(repo);
    if (!work || git_repository_is_worktree(repo)) return false;
    // Fails for a working folder whose git folder lies elsewhere, such as a submodule's under its
    // parent's .git/modules; list_worktrees_of then takes the longer way through
    // repository_work_folder.
    return same_path(std::string(work) + ".git", git_repository_commondir(repo));
}

Result<std::vector<WorktreeInfo>> rows_from_main(git_repository* main, const std::string& folder,
                                                 const std::string& path, ChangedFiles changed_files) {
    std::vector<WorktreeInfo> rows;
    // Resolved once here and handed to each row, which compares its own folder's key with it.
    std::string asked = resolved_folder_key(path);
    auto first = main_row(main, folder, asked, changed_files);
    if (!first) return fail(first.error());
    // The main row goes in before the linked names are read, which keeps it at the front whatever
    // the names sort to.
    rows.push_back(std::move(*first));
    auto names = linked_names(main);
    if (!names) return fail(names.error());
    for (const auto& name : *names) {
        auto row = linked_row(main, name, asked, changed_files);
        if (!row) return fail(row.error());
        if (*row) rows.push_back(std::move(**row));
    }
    return rows;
}

}  // namespace

Result<std::vector<WorktreeInfo>> list_worktrees(const std::string& path, ChangedFiles changed_files) {
    auto repo = open_folder(path);
    if (!repo) return fail(fmt::format("could not open {}: {}", path, repo.error()));
    return list_worktrees_of(repo->get(), path, changed_files);
}

Result<std::vector<WorktreeInfo>> list_worktrees_of(git_repository* repo, const std::string& path,
                                                    ChangedFiles changed_files) {
    // Tested first so that a bare repository gives an empty list rather than the error for having
    // no working folder.
    if (git_repository_is_bare(repo)) return std::vector<WorktreeInfo>{};
    if (is_plain_main(repo)) {
        std::string folder = git_repository_workdir(repo);
        // The open repository serves as the main one, and no second one is opened.
        return rows_from_main(repo, normalized_path_key(folder), path, changed_files);
    }
    auto folder = repository_work_folder(repo);
    if (!folder) return fail(folder.error());
    auto main = open_folder(*folder);
    if (!main) return fail(main.error());
    // `path` is passed on unchanged although the rows are read through the main folder: asked from
    // a linked worktree, the list must still mark that worktree as current, not the main folder.
    return rows_from_main(main->get(), *folder, path, changed_files);
}

WorktreeHead worktree_head(git_repository* repo) {
    auto head = current_head(repo);
    // Cuts the hexadecimal id to its first seven digits. resize would pad a shorter text with null
    // characters, so this counts on an id of at least seven.
    if (head.commit) head.commit->resize(7);
    return {std::move(head.branch), std::move(head.commit)};
}

}  // namespace morvik::git
