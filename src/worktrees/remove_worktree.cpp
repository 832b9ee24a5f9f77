// Removing a worktree: a broken one is only pruned; a valid one is checked for work first.
#include "worktrees/remove_worktree.hpp"

#include <fmt/format.h>

#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/changes/worktree_changes.hpp"
#include "git/opening/open_repo.hpp"
#include "git/opening/worktree_paths.hpp"
#include "git/work_tree/count_changed_files.hpp"

namespace morvik::worktrees {
namespace {

// Removes a linked worktree after a chain of checks, each ending the call with its own message.
// The main repository is opened from the caller's path, the worktree looked up by name and its
// lock tested; one that fails validation is pruned at once. A valid one must not be the caller's
// folder and must pass this check for changes. force waives only the count: a worktree that cannot
// be opened or counted is refused even then.
Status check_no_work(git_worktree* worktree, const std::string& folder, bool force) {
    auto repo = git::open_repository_configured(worktree);
    if (!repo) return fail(repo.error());
    auto count = git::count_changed_files(repo->get());
    if (!count) return fail(count.error());
    if (*count == 0 || force) return {};
    return fail(
        fmt::format("{} has {} uncommitted change{}: commit or discard them first, or remove it anyway",
                    git::worktree_display_path(folder), *count, *count == 1 ? "" : "s"));
}

}  // namespace

Result<equiv::Outcome> remove_worktree_at(const std::string& path, const std::string& name, bool force) {
    auto main = git::open_main_repository(path);
    if (!main) return fail(main.error());
    git_worktree* raw = nullptr;
    if (git_worktree_lookup(&raw, main->repo.get(), name.c_str()) < 0) {
        git_error_clear();
        return fail(fmt::format("no such worktree: {}", name));
    }
    git::Worktree worktree{raw};
    // Tested ahead of validation, so a locked worktree is not pruned while its folder is missing,
    // and force does not override the lock.
    if (git_worktree_is_locked(nullptr, worktree.get()) > 0)
        return fail(fmt::format("{} is locked (git worktree lock): unlock it with git first", name));
    git_error_clear();
    // Copied into a string, as the messages still need the path after the worktree is gone.
    const std::string folder = git_worktree_path(worktree.get());
    // With the folder or link broken there is no work tree to count changes in, so this branch
    // skips the later checks.
    if (git_worktree_validate(worktree.get()) < 0) {
        git_error_clear();
        if (auto pruned = git::prune_missing_worktree(worktree.get()); !pruned) return fail(pruned.error());
        return equiv::Outcome{fmt::format("Removed the worktree {}.", git::worktree_display_path(folder)),
                              {equiv::git_command_line({"worktree", "prune"})}};
    }
    // Named through a link or with "..", the folder is still the one the caller works in.
    if (git::resolved_folder_key(folder) == git::resolved_folder_key(path))
        return fail("this is the folder you're in: open another one to remove it");
    if (auto checked = check_no_work(worktree.get(), folder, force); !checked) return fail(checked.error());
    if (auto removed = git::remove_linked_worktree(worktree.get()); !removed) return fail(removed.error());
    // Mirrors the call made: --force is shown whenever it was asked for, even if there were no
    // changes.
    std::vector<std::string> arguments{"worktree", "remove"};
    if (force) arguments.push_back("--force");
    arguments.push_back(git::worktree_relative_text(folder, path));
    return equiv::Outcome{fmt::format("Removed the worktree {}.", git::worktree_display_path(folder)),
                          {equiv::git_command_line(arguments)}};
}

}  // namespace morvik::worktrees
