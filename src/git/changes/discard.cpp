// The two discards and the kept work around them.
#include "git/changes/discard.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/unicode_text.hpp"
#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/lock_file_error.hpp"
#include "git/base/path_array.hpp"
#include "git/base/read_head.hpp"
#include "git/base/repository_index.hpp"
#include "git/base/status_paths.hpp"
#include "git/base/tree_entries.hpp"
#include "git/changes/stage.hpp"
#include "git/file_safety/links_in_the_way.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/file_safety/replaced_files.hpp"
#include "git/file_safety/repo_checks.hpp"
#include "git/file_safety/submodules_in_the_way.hpp"
#include "git/filters/driver_filter.hpp"
#include "git/filters/filter_session.hpp"
#include "git/kept/kept_refs.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

// A discard's failure, and whether it had changed anything before it failed.
struct DiscardFailure {
    std::string error;
    bool changed_something = false;
};
using DiscardResult = std::expected<equiv::Outcome, DiscardFailure>;

std::unexpected<DiscardFailure> failed(std::string error, bool changed_something) {
    return std::unexpected(DiscardFailure{std::move(error), changed_something});
}

using PathFilter = std::optional<std::vector<std::string>>;

bool is_chosen(const PathFilter& filter, const std::string& path) {
    return !filter || std::find(filter->begin(), filter->end(), path) != filter->end();
}

Result<StatusList> read_status(git_repository* repo, unsigned int extra_flags) {
    git_status_options options;
    git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
    options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
    options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS | extra_flags;
    git_status_list* raw = nullptr;
    if (int rc = git_status_list_new(&raw, repo, &options); rc < 0) return fail(take_git_error(rc).text());
    return StatusList{raw};
}

// The entry's path: its index change's old path, else its work-folder change's; none when not
// UTF-8 or a nested repository.
std::optional<std::string> entry_path(const git_status_entry* entry) {
    const git_diff_delta* delta = entry->head_to_index ? entry->head_to_index : entry->index_to_workdir;
    if (!delta || !delta->old_file.path || !is_valid_utf8(delta->old_file.path)) return std::nullopt;
    if (is_nested_repository_entry(delta->old_file.path)) return std::nullopt;  // git's clean leaves it too
    return std::string{delta->old_file.path};
}

// Every changed path, both sides of a staged rename, sorted by bytes without repeats.
std::vector<std::string> discardable_paths(git_status_list* list, const PathFilter& filter) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < git_status_list_entrycount(list); ++i) {
        const git_status_entry* entry = git_status_byindex(list, i);
        auto path = entry_path(entry);
        if (!path) continue;
        paths.push_back(*path);
        if (entry->head_to_index && entry->head_to_index->new_file.path &&
            is_valid_utf8(entry->head_to_index->new_file.path))
            paths.emplace_back(entry->head_to_index->new_file.path);
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    std::erase_if(paths, [&](const std::string& p) { return !is_chosen(filter, p); });
    return paths;
}

struct PathGroups {
    std::vector<std::string> in_head;
    std::vector<std::string> in_index_only;
    std::vector<std::string> in_neither;
};

PathGroups group_paths(const std::vector<std::string>& paths, git_tree* head_tree, git_index* index) {
    PathGroups groups;
    for (const auto& p : paths) {
        if (tree_has_path(head_tree, p))
            groups.in_head.push_back(p);
        else if (git_index_get_bypath(index, p.c_str(), 0))
            groups.in_index_only.push_back(p);
        else
            groups.in_neither.push_back(p);
    }
    return groups;
}

bool is_folder_in(git_tree* tree, const std::string& path) {
    git_tree_entry* raw = nullptr;
    if (!tree || git_tree_entry_bypath(&raw, tree, path.c_str()) < 0) {
        git_error_clear();
        return false;
    }
    TreeEntry entry{raw};
    return git_tree_entry_type(entry.get()) == GIT_OBJECT_TREE;
}

// Deletes the untracked or no longer tracked entry at the path: a link itself, never what it
// points to, and nothing past a link. A folder there now is tracked work a checkout put back.
Status delete_work_file(const fs::path& work, const std::string& relative) {
    if (is_beyond_link(work, relative)) return {};
    std::error_code error;
    const fs::file_status entry = fs::symlink_status(work / relative, error);
    if (!fs::exists(entry) || fs::is_directory(entry)) return {};
    if (!fs::remove(work / relative, error) || error)
        return fail(fmt::format("could not delete {}: {}", relative, error.message()));
    return {};
}

// A submodule whose files or checkout changed: that is the submodule's own work, which no
// checkout of the index changes (git restore leaves it too), and libgit2 would delete its folder.
bool is_submodules_own_change(const git_status_entry* entry) {
    const git_diff_delta* delta = entry->index_to_workdir;
    return delta && delta->old_file.mode == GIT_FILEMODE_COMMIT &&
           delta->new_file.mode == GIT_FILEMODE_COMMIT;
}

bool is_parent_folder_of_any(const std::string& folder, const std::vector<std::string>& paths) {
    const std::string below = folder + "/";
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::string& p) { return p.starts_with(below); });
}

// The mode `from` (a tree, else the index) holds the path with; unreadable when it holds none.
git_filemode_t mode_written(git_tree* from, git_index* index, const std::string& path) {
    git_filemode_t mode = GIT_FILEMODE_UNREADABLE;
    git_tree_entry* raw = nullptr;
    if (from && git_tree_entry_bypath(&raw, from, path.c_str()) == 0) {
        TreeEntry entry{raw};
        mode = git_tree_entry_filemode(entry.get());
    } else if (const git_index_entry* entry = from ? nullptr : git_index_get_bypath(index, path.c_str(), 0)) {
        mode = static_cast<git_filemode_t>(entry->mode);
    }
    git_error_clear();
    return mode;
}

// Each path with what the checkout writes there: a link or not.
std::vector<CheckoutPath> paths_written(git_tree* from, git_index* index,
                                        const std::vector<std::string>& paths) {
    std::vector<CheckoutPath> written;
    for (const auto& p : paths) written.push_back({p, mode_written(from, index, p) == GIT_FILEMODE_LINK});
    return written;
}

// libgit2 1.5.1 makes a submodule's folder without removing a file or link that took its place,
// and fails: those go first (the work is kept by then), a link itself and never what it points to.
Status clear_submodule_places(const fs::path& work, git_tree* from, git_index* index,
                              const std::vector<std::string>& paths) {
    for (const auto& p : paths)
        if (mode_written(from, index, p) == GIT_FILEMODE_COMMIT)
            if (auto deleted = delete_work_file(work, p); !deleted) return deleted;
    return {};
}

// A forced checkout of the paths, from the commit or else the index, with the links in its way set
// aside first (the work is kept by then): libgit2 would write through them.
Status checkout_paths(git_repository* repo, const fs::path& work, git_commit* from_commit,
                      const std::vector<std::string>& paths) {
    Tree from_tree;
    if (from_commit) {
        git_tree* raw = nullptr;
        if (int rc = git_commit_tree(&raw, from_commit); rc < 0) return fail(take_git_error(rc).text());
        from_tree.reset(raw);
    }
    auto index = repository_index(repo);
    if (!index) return fail(index.error());
    auto aside = LinksAside::set_aside(
        repo, work, links_in_the_way(work, paths_written(from_tree.get(), index->get(), paths), {}));
    if (!aside) return fail(aside.error());
    if (auto cleared = clear_submodule_places(work, from_tree.get(), index->get(), paths); !cleared)
        return cleared;
    PathArray specs{paths};
    git_checkout_options options;
    git_checkout_options_init(&options, GIT_CHECKOUT_OPTIONS_VERSION);
    options.checkout_strategy = GIT_CHECKOUT_FORCE | GIT_CHECKOUT_DISABLE_PATHSPEC_MATCH;
    options.paths = specs.raw;
    // A tracked file may be a hard link to a file elsewhere: it is replaced, never written through.
    ReplacedFiles replaced{repo};
    replaced.attach(options);
    int rc = from_commit ? git_checkout_tree(repo, reinterpret_cast<git_object*>(from_commit), &options)
                         : git_checkout_index(repo, nullptr, &options);
    if (rc < 0) return fail(take_git_error(rc).text());
    return {};
}

DiscardResult discard_all_changes(git_repository* repo, const fs::path& work, const PathFilter& filter) {
    auto status = read_status(repo, GIT_STATUS_OPT_RENAMES_HEAD_TO_INDEX);
    if (!status) return failed(status.error(), false);
    const auto paths = discardable_paths(status->get(), filter);
    if (paths.empty()) return equiv::Outcome{"Nothing to discard.", {}};
    auto index = repository_index(repo);
    if (!index) return failed(index.error(), false);
    auto head = read_head(repo);
    Tree head_tree;
    if (head) {
        git_tree* raw = nullptr;
        if (int rc = git_commit_tree(&raw, head->commit.get()); rc < 0)
            return failed(take_git_error(rc).text(), false);
        head_tree.reset(raw);
    }
    const PathGroups groups = group_paths(paths, head_tree.get(), index->get());
    std::vector<std::string> commands;
    if (!groups.in_head.empty())
        commands.push_back(equiv::git_command_with_paths(
            {"restore", "--source=HEAD", "--staged", "--worktree"}, groups.in_head));
    if (!groups.in_index_only.empty())
        commands.push_back(equiv::git_command_with_paths({"rm", "-f", "-q"}, groups.in_index_only));
    if (!groups.in_neither.empty())
        commands.push_back(equiv::git_command_with_paths({"clean", "-f", "-q"}, groups.in_neither));

    if (auto ready = prepare_required_smudges(repo, head_tree.get(), groups.in_head); !ready)
        return failed(ready.error(), false);
    // A submodule's own work is not in the kept work: where HEAD gives its place to a folder or
    // nothing it stays, as git's reset leaves it, and a file or link may not take it.
    std::optional<SubmodulesAside> submodules;
    if (head_tree) {
        auto aside = SubmodulesAside::set_aside(repo, work, head_tree.get(), "the discard",
                                                CheckoutWrites::Forced, &groups.in_head);
        if (!aside) return failed(aside.error(), false);
        submodules.emplace(std::move(*aside));
    }
    std::vector<std::string> not_in_head = groups.in_index_only;
    not_in_head.insert(not_in_head.end(), groups.in_neither.begin(), groups.in_neither.end());
    std::sort(not_in_head.begin(), not_in_head.end());
    bool changed = false;
    for (const auto& p : not_in_head) {
        if (git_index_remove_bypath(index->get(), p.c_str()) < 0) git_error_clear();
        auto deleted = delete_work_file(work, p);
        if (!deleted) return failed(deleted.error(), changed);
        changed = true;
    }
    // A file of HEAD whose place the index gives to a folder: the folder's entries go with the
    // discard, as git's restore of the path drops them (libgit2's reset would stop on them).
    for (const auto& p : groups.in_head)
        if (!is_folder_in(head_tree.get(), p) && git_index_remove_directory(index->get(), p.c_str(), 0) < 0)
            git_error_clear();
    if (int rc = git_index_write(index->get()); rc < 0)
        return failed(take_index_write_error(index->get(), rc).text(), changed);
    if (!groups.in_head.empty()) {
        PathArray specs{groups.in_head};
        if (int rc = git_reset_default(repo, reinterpret_cast<git_object*>(head->commit.get()), &specs.raw);
            rc < 0)
            return failed(take_git_error(rc).text(), changed);
        if (auto out = checkout_paths(repo, work, head->commit.get(), groups.in_head); !out)
            return failed(out.error(), true);
    }
    return equiv::Outcome{fmt::format("Discarded the changes to {}.", files_text(paths)),
                          std::move(commands)};
}

DiscardResult discard_unstaged_changes(git_repository* repo, const fs::path& work, const PathFilter& filter) {
    auto status = read_status(repo, 0);
    if (!status) return failed(status.error(), false);
    std::vector<std::string> changed_list;
    std::vector<std::string> untracked;
    constexpr unsigned int work_changes =
        GIT_STATUS_WT_MODIFIED | GIT_STATUS_WT_DELETED | GIT_STATUS_WT_TYPECHANGE | GIT_STATUS_WT_RENAMED;
    for (std::size_t i = 0; i < git_status_list_entrycount(status->get()); ++i) {
        const git_status_entry* entry = git_status_byindex(status->get(), i);
        auto path = entry_path(entry);
        if (!path || !is_chosen(filter, *path) || (entry->status & GIT_STATUS_CONFLICTED)) continue;
        if (is_submodules_own_change(entry)) continue;
        if (entry->status & GIT_STATUS_WT_NEW)
            untracked.push_back(*path);
        else if (entry->status & work_changes)
            changed_list.push_back(*path);
    }
    if (changed_list.empty() && untracked.empty()) return equiv::Outcome{"Nothing unstaged to discard.", {}};
    std::vector<std::string> commands;
    bool changed = false;
    if (auto ready = prepare_required_smudges(repo, nullptr, changed_list); !ready)
        return failed(ready.error(), false);
    if (!changed_list.empty()) {
        // An untracked file where a folder of a changed path goes would stop the checkout from
        // making that folder: it goes first, as git restore removes it.
        for (const auto& p : untracked) {
            if (!is_parent_folder_of_any(p, changed_list)) continue;
            if (auto deleted = delete_work_file(work, p); !deleted) return failed(deleted.error(), changed);
            changed = true;
        }
        if (auto out = checkout_paths(repo, work, nullptr, changed_list); !out)
            return failed(out.error(), true);
        commands.push_back(equiv::git_command_with_paths({"restore", "--worktree"}, changed_list));
        changed = true;
    }
    for (const auto& p : untracked) {
        if (auto deleted = delete_work_file(work, p); !deleted) return failed(deleted.error(), changed);
        changed = true;
    }
    if (!untracked.empty()) commands.push_back(equiv::git_command_with_paths({"clean", "-f"}, untracked));
    std::vector<std::string> all = changed_list;
    all.insert(all.end(), untracked.begin(), untracked.end());
    return equiv::Outcome{
        fmt::format("Discarded the unstaged changes to {}; what is staged stays.", files_text(all)),
        std::move(commands)};
}

using Discard = std::function<DiscardResult(git_repository*, const fs::path&, const PathFilter&)>;

// Checks, keeps the work, discards, and settles the kept reference: it goes again when nothing
// was changed, and stays (named in the answer) whenever the discard changed something, also when
// it failed part way, since the work it overwrote is only there.
Result<equiv::Outcome> discard_keeping_work(const std::string& path, const PathFilter& filter,
                                            const Discard& discard) {
    // One process per long-running filter; required ones run before the first change, and their
    // output is what the checkout writes.
    FilterSession filters;
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    auto work = require_work_tree(repo->get());
    if (!work) return fail(work.error());
    if (auto clean = require_clean_state(repo->get()); !clean) return fail(clean.error());
    if (auto free = require_no_lock_files(repo->get(), {.index = true}); !free) return fail(free.error());
    auto kept = keep_uncommitted_work(path);
    if (!kept) return fail(kept.error());
    auto done = discard(repo->get(), *work, filter);
    const bool nothing_changed = done ? done->commands.empty() : !done.error().changed_something;
    if (*kept && nothing_changed) delete_reference_at(path, (*kept)->refname);
    if (!*kept || nothing_changed) {
        if (!done) return fail(done.error().error);
        return *done;
    }
    // The failure's text is a clause of its own ("could not set aside a.txt: {cause}"): the note
    // about the kept work follows it as a new sentence.
    if (!done) return fail(with_kept_work_note(done.error().error, (*kept)->refname));
    done->message = with_kept_work_note(done->message, (*kept)->refname);
    done->commands.insert(done->commands.begin(), (*kept)->command);
    return *done;
}

}  // namespace

Result<equiv::Outcome> discard_paths(const std::string& path, const PathFilter& paths) {
    return discard_keeping_work(path, paths, discard_all_changes);
}

Result<equiv::Outcome> discard_unstaged_paths(const std::string& path, const PathFilter& paths) {
    return discard_keeping_work(path, paths, discard_unstaged_changes);
}

}  // namespace morvik::git
