// The commits of a stash, made as git stash push makes them, and the work tree put back to HEAD
// with only what the stash holds removed.
#include "git/stashes/stash_commits.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "core/write_atomic.hpp"
#include "git/base/config_flag.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "git/base/repository_index.hpp"
#include "git/base/status_paths.hpp"
#include "git/base/tree_entries.hpp"
#include "git/changes/hard_reset.hpp"
#include "git/file_safety/links_in_the_way.hpp"
#include "git/file_safety/repo_checks.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

constexpr const char* stash_ref = "refs/stash";

// The commit the stash is based on and how its messages name it: "main: 1a2b3c4 Summary".
struct StashBase {
    Commit head;
    std::string branch;
    std::string description;
};

// git cannot write an entry that holds no content yet into the stash's index commit.
std::optional<std::string> first_intent_to_add(git_index* index) {
    for (std::size_t i = 0; i < git_index_entrycount(index); ++i) {
        const git_index_entry* entry = git_index_get_byindex(index, i);
        if (entry->flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) return std::string{entry->path};
    }
    return std::nullopt;
}

Result<StashBase> read_stash_base(git_repository* repo) {
    git_reference* raw = nullptr;
    if (int rc = git_repository_head(&raw, repo); rc < 0) {
        GitError error = take_git_error(rc);
        if (rc == GIT_EUNBORNBRANCH)
            return fail("cannot stash changes - you do not have the initial commit yet.");
        return fail(error.message);
    }
    Reference head{raw};
    git_object* peeled = nullptr;
    if (int rc = git_reference_peel(&peeled, head.get(), GIT_OBJECT_COMMIT); rc < 0)
        return fail(take_git_error(rc).message);
    StashBase base{Commit{reinterpret_cast<git_commit*>(peeled)}, "(no branch)", ""};
    if (git_reference_is_branch(head.get())) base.branch = git_reference_shorthand(head.get());
    const char* summary = git_commit_summary(base.head.get());
    base.description =
        fmt::format("{}: {} {}", base.branch, oid_text(*git_commit_id(base.head.get())).substr(0, 7),
                    summary ? summary : "");
    return base;
}

Result<Commit> make_commit(git_repository* repo, const git_signature* stasher, const std::string& message,
                           const git_oid& tree_id, const std::vector<const git_commit*>& parents) {
    git_tree* raw_tree = nullptr;
    if (int rc = git_tree_lookup(&raw_tree, repo, &tree_id); rc < 0) return fail(take_git_error(rc).message);
    Tree tree{raw_tree};
    git_oid id;
    if (int rc = git_commit_create(&id, repo, nullptr, stasher, stasher, nullptr, message.c_str(), tree.get(),
                                   parents.size(), const_cast<const git_commit**>(parents.data()));
        rc < 0)
        return fail(take_git_error(rc).message);
    git_commit* raw = nullptr;
    if (int rc = git_commit_lookup(&raw, repo, &id); rc < 0) return fail(take_git_error(rc).message);
    return Commit{raw};
}

std::optional<struct stat> work_entry(const fs::path& work, const std::string& relative) {
    struct stat info;
    if (::lstat((work / relative).c_str(), &info) != 0) return std::nullopt;
    return info;
}

bool is_file_or_link(const std::optional<struct stat>& entry) {
    return entry && (S_ISREG(entry->st_mode) || S_ISLNK(entry->st_mode));
}

bool is_submodule_delta(const git_diff_delta* delta) {
    return delta->old_file.mode == GIT_FILEMODE_COMMIT || delta->new_file.mode == GIT_FILEMODE_COMMIT;
}

void add_tracked_paths(const git_diff_delta* delta, std::vector<std::string>& paths) {
    if (!delta || is_submodule_delta(delta)) return;
    for (const char* path : {delta->old_file.path, delta->new_file.path})
        if (path) paths.emplace_back(path);
}

// The untracked files git would stash: not ignored, not inside a nested repository, and only
// regular files and links (reading a FIFO would block); and the tracked paths that differ from
// HEAD in the index or the work tree, submodules left out as git stash leaves them.
void read_work_side(git_status_list* list, const fs::path& work, StashScan& scan) {
    for (std::size_t i = 0; i < git_status_list_entrycount(list); ++i) {
        const git_status_entry* entry = git_status_byindex(list, i);
        add_tracked_paths(entry->head_to_index, scan.tracked);
        const git_diff_delta* delta = entry->index_to_workdir;
        if (!delta) continue;
        if (!(entry->status & GIT_STATUS_WT_NEW)) {
            add_tracked_paths(delta, scan.tracked);
            continue;
        }
        const char* path = delta->new_file.path;
        if (!path || is_nested_repository_entry(path) || !is_file_or_link(work_entry(work, path))) continue;
        scan.untracked.emplace_back(path);
    }
    scan.read_work_side = true;
}

// A regular file the filter takes (git never filters a link).
bool routes_through(const CleanFilter& filter, git_repository* repo, const struct stat& info,
                    const std::string& path) {
    return S_ISREG(info.st_mode) && filter.routes && filter.routes(repo, path);
}

// With core.fileMode off the executable bit is not git's to read: a new file is recorded 100644.
std::uint32_t entry_mode(const struct stat& info, bool trust_file_mode) {
    if (S_ISLNK(info.st_mode)) return GIT_FILEMODE_LINK;
    return (trust_file_mode && (info.st_mode & S_IXUSR)) ? GIT_FILEMODE_BLOB_EXECUTABLE : GIT_FILEMODE_BLOB;
}

bool trusts_file_mode(git_repository* repo) {
    return config_flag(repo, "core.filemode", true);
}

// With core.ignorecase on a disk that tells case apart, libgit2 takes FILE.txt for the tracked
// file.txt; git looks for the exact name and finds the tracked file deleted.
std::vector<std::string> tracked_files_gone_in_exact_case(git_repository* repo, const fs::path& work) {
    std::vector<std::string> gone;
    if (!config_flag(repo, "core.ignorecase", false)) return gone;
    auto index = repository_index(repo);
    if (!index) return gone;
    for (std::size_t i = 0; i < git_index_entrycount(index->get()); ++i) {
        const git_index_entry* entry = git_index_get_byindex(index->get(), i);
        if (entry->mode == GIT_FILEMODE_COMMIT || git_index_entry_stage(entry) != 0) continue;
        if (!work_entry(work, entry->path)) gone.emplace_back(entry->path);
    }
    return gone;
}

// The reset's checkout, ignoring case, takes FILE.txt for file.txt and writes nothing: HEAD's
// file is written under its exact name, as git's reset does.
Status write_back_exact_case(git_repository* repo, const fs::path& work, git_tree* head_tree,
                             const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        git_tree_entry* raw = nullptr;
        if (work_entry(work, path) || git_tree_entry_bypath(&raw, head_tree, path.c_str()) < 0) {
            git_error_clear();
            continue;
        }
        TreeEntry entry{raw};
        const git_filemode_t mode = git_tree_entry_filemode(entry.get());
        if (mode != GIT_FILEMODE_BLOB && mode != GIT_FILEMODE_BLOB_EXECUTABLE) continue;
        git_blob* raw_blob = nullptr;
        if (int rc = git_blob_lookup(&raw_blob, repo, git_tree_entry_id(entry.get())); rc < 0)
            return fail(take_git_error(rc).message);
        Blob blob{raw_blob};
        Buf content;
        git_blob_filter_options options = GIT_BLOB_FILTER_OPTIONS_INIT;
        if (int rc = git_blob_filter(&content.raw, blob.get(), path.c_str(), &options); rc < 0)
            return fail(take_git_error(rc).message);
        if (auto written = write_atomic(work / path, std::string_view{content.raw.ptr, content.raw.size},
                                        FileAccess::LikeTarget);
            !written)
            return written;
        if (mode == GIT_FILEMODE_BLOB_EXECUTABLE) {
            std::error_code ignored;
            fs::permissions(work / path,
                            fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                            fs::perm_options::add, ignored);
        }
    }
    return {};
}

void add_missing(std::vector<std::string>& paths, const std::vector<std::string>& more) {
    for (const auto& path : more)
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
}

// The untracked files as a tree of their own, built in an index that lives only in memory.
Result<git_oid> untracked_tree(git_repository* repo, const fs::path& work,
                               const std::vector<std::string>& paths, const CleanFilter& filter) {
    git_index* raw = nullptr;
    if (int rc = git_index_new(&raw); rc < 0) return fail(take_git_error(rc).message);
    Index index{raw};
    const bool trust_file_mode = trusts_file_mode(repo);
    for (const auto& path : paths) {
        auto info = work_entry(work, path);
        if (!info) continue;  // gone since the status was read
        if (routes_through(filter, repo, *info, path)) {
            if (auto staged = stage_through(filter, repo, index.get(), path); !staged)
                return fail(staged.error());
            continue;
        }
        git_index_entry entry{};
        if (int rc = git_blob_create_from_workdir(&entry.id, repo, path.c_str()); rc < 0)
            return fail(take_git_error(rc).message);
        entry.mode = entry_mode(*info, trust_file_mode);
        entry.file_size = static_cast<std::uint32_t>(info->st_size);
        entry.path = path.c_str();
        if (int rc = git_index_add(index.get(), &entry); rc < 0) return fail(take_git_error(rc).message);
    }
    git_oid tree;
    if (int rc = git_index_write_tree_to(&tree, index.get(), repo); rc < 0)
        return fail(take_git_error(rc).message);
    return tree;
}

void add_delta_paths(git_diff* diff, std::vector<std::string>& paths) {
    for (std::size_t i = 0; i < git_diff_num_deltas(diff); ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff, i);
        for (const char* path : {delta->old_file.path, delta->new_file.path})
            if (path) paths.emplace_back(path);
    }
}

std::vector<std::string> sorted_unique(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

// Every tracked path whose work or index state differs from HEAD; submodules are left out, as
// git stash leaves them.
Result<std::vector<std::string>> tracked_changes(git_repository* repo, git_tree* head_tree,
                                                 git_index* index) {
    git_diff_options options;
    git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
    options.flags = GIT_DIFF_IGNORE_SUBMODULES;
    git_diff* raw = nullptr;
    if (int rc = git_diff_tree_to_index(&raw, repo, head_tree, index, &options); rc < 0)
        return fail(take_git_error(rc).message);
    Diff staged{raw};
    if (int rc = git_diff_index_to_workdir(&raw, repo, index, &options); rc < 0)
        return fail(take_git_error(rc).message);
    Diff unstaged{raw};
    std::vector<std::string> paths;
    add_delta_paths(staged.get(), paths);
    add_delta_paths(unstaged.get(), paths);
    return sorted_unique(std::move(paths));
}

// The work of tracked files as git records it: the index with every tracked change of the work
// tree added, built in the repository's index in memory and read back from disk afterwards.
// With it the changed paths, the only ones the hard reset after the save needs to look at.
struct WorkTree {
    git_oid tree;
    std::vector<std::string> changed;
};

Result<WorkTree> work_tree(git_repository* repo, git_tree* head_tree, git_index* index, const fs::path& work,
                           const std::vector<std::string>* known, const CleanFilter& filter) {
    auto paths = known ? Result<std::vector<std::string>>{sorted_unique(*known)}
                       : tracked_changes(repo, head_tree, index);
    if (!paths) return fail(paths.error());
    if (!known) {
        add_missing(*paths, tracked_files_gone_in_exact_case(repo, work));
        *paths = sorted_unique(std::move(*paths));
    }
    auto build = [&]() -> Result<git_oid> {
        for (const auto& path : *paths) {
            const git_index_entry* entry = git_index_get_bypath(index, path.c_str(), 0);
            if (entry && entry->mode == GIT_FILEMODE_COMMIT) continue;
            const auto info = work_entry(work, path);
            // git compares the work tree with HEAD: a file new in the index and gone from the
            // work tree differs from neither side, so its staged content stays in the work's tree.
            if (!is_file_or_link(info) && entry && !tree_has_path(head_tree, path)) continue;
            if (info && routes_through(filter, repo, *info, path)) {
                if (auto staged = stage_through(filter, repo, index, path); !staged)
                    return fail(staged.error());
                continue;
            }
            int rc = is_file_or_link(info) ? git_index_add_bypath(index, path.c_str())
                                           : git_index_remove_bypath(index, path.c_str());
            if (rc < 0) return fail(take_git_error(rc).message);
        }
        git_oid tree;
        if (int rc = git_index_write_tree(&tree, index); rc < 0) return fail(take_git_error(rc).message);
        return tree;
    };
    auto tree = build();
    if (int rc = git_index_read(index, 1); rc < 0) return fail(take_git_error(rc).message);
    if (!tree) return fail(tree.error());
    return WorkTree{*tree, std::move(*paths)};
}

Status record_stash(git_repository* repo, const git_oid& stash, const std::string& message) {
    if (int rc = git_reference_ensure_log(repo, stash_ref); rc < 0) return fail(take_git_error(rc).message);
    git_reference* raw = nullptr;
    if (int rc = git_reference_create(&raw, repo, stash_ref, &stash, 1, message.c_str()); rc < 0)
        return fail(take_git_error(rc).message);
    Reference made{raw};
    return {};
}

int stop_at_submodule(const char*, const git_tree_entry* entry, void*) {
    return git_tree_entry_filemode(entry) == GIT_FILEMODE_COMMIT ? -1 : 0;
}

bool holds_submodule(git_tree* tree, git_index* index) {
    for (std::size_t i = 0; i < git_index_entrycount(index); ++i)
        if (git_index_get_byindex(index, i)->mode == GIT_FILEMODE_COMMIT) return true;
    const bool found = git_tree_walk(tree, GIT_TREEWALK_PRE, stop_at_submodule, nullptr) != 0;
    git_error_clear();
    return found;
}

// Each stashed untracked file is deleted (a link itself, never its target), then every folder
// that deleting left empty; a file that cannot be deleted stays, and is in the stash as well.
void delete_stashed_files(const fs::path& work, const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        std::error_code ignored;
        fs::path file = work / path;
        if (!fs::remove(file, ignored)) continue;
        for (fs::path folder = file.parent_path(); folder != work && fs::is_empty(folder, ignored);
             folder = folder.parent_path())
            if (!fs::remove(folder, ignored)) break;
    }
}

}  // namespace

Result<StashScan> scan_for_stash(git_repository* repo, StashUntracked untracked) {
    StashScan scan;
    if (untracked == StashUntracked::Left) {
        auto changed = changed_paths(repo, Untracked::Excluded);
        if (!changed) return fail(changed.error());
        scan.changed = std::move(*changed);
        if (auto work = require_work_tree(repo))
            add_missing(scan.changed, tracked_files_gone_in_exact_case(repo, *work));
        return scan;
    }
    auto work = require_work_tree(repo);
    if (!work) return fail(work.error());
    // The options of changed_paths with untracked files: the same list answers both.
    git_status_options options;
    git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
    options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
    options.flags = GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS | GIT_STATUS_OPT_INCLUDE_UNTRACKED;
    git_status_list* raw = nullptr;
    if (int rc = git_status_list_new(&raw, repo, &options); rc < 0) return fail(take_git_error(rc).message);
    StatusList list{raw};
    scan.changed = collect_status_paths(list.get());
    read_work_side(list.get(), *work, scan);
    const auto gone = tracked_files_gone_in_exact_case(repo, *work);
    add_missing(scan.changed, gone);
    add_missing(scan.tracked, gone);
    return scan;
}

Status save_stash(git_repository* repo, const git_signature* stasher, const std::string& message,
                  StashUntracked untracked, const StashScan& scan, const CleanFilter& filter) {
    auto work = require_work_tree(repo);
    if (!work) return fail(work.error());
    auto base = read_stash_base(repo);
    if (!base) return fail(base.error());
    const auto gone_in_exact_case = tracked_files_gone_in_exact_case(repo, *work);
    auto index = repository_index(repo);
    if (!index) return fail(index.error());
    if (auto only_marked = first_intent_to_add(index->get()))
        return fail(
            fmt::format("cannot stash '{}', which is only marked to be added (git add -N): stage it or "
                        "remove it from the index first; nothing was stashed",
                        *only_marked));
    // git refuses to stash a tracked path a link now leads to: its content would be read from
    // outside the work tree.
    if (std::string beyond = first_path_beyond_link(*work, index_checkout_paths(index->get()));
        !beyond.empty())
        return fail(fmt::format("'{}' is beyond a symbolic link; nothing was stashed", beyond));
    git_tree* raw_tree = nullptr;
    if (int rc = git_commit_tree(&raw_tree, base->head.get()); rc < 0)
        return fail(take_git_error(rc).message);
    Tree head_tree{raw_tree};

    git_oid index_tree;
    if (int rc = git_index_write_tree(&index_tree, index->get()); rc < 0)
        return fail(take_git_error(rc).message);
    auto index_commit = make_commit(repo, stasher, fmt::format("index on {}\n", base->description),
                                    index_tree, {base->head.get()});
    if (!index_commit) return fail(index_commit.error());
    std::vector<const git_commit*> parents{base->head.get(), index_commit->get()};

    std::vector<std::string> stashed_untracked;
    Commit untracked_commit;
    if (untracked == StashUntracked::Included) {
        if (!scan.read_work_side) return fail("the work tree was not read for the stash");
        stashed_untracked = scan.untracked;
        auto tree = untracked_tree(repo, *work, stashed_untracked, filter);
        if (!tree) return fail(tree.error());
        auto made =
            make_commit(repo, stasher, fmt::format("untracked files on {}\n", base->description), *tree, {});
        if (!made) return fail(made.error());
        untracked_commit = std::move(*made);
        parents.push_back(untracked_commit.get());
    }

    auto tree = work_tree(repo, head_tree.get(), index->get(), *work,
                          scan.read_work_side ? &scan.tracked : nullptr, filter);
    if (!tree) return fail(tree.error());
    const std::string text = message.empty() ? fmt::format("WIP on {}", base->description)
                                             : fmt::format("On {}: {}", base->branch, message);
    auto stash = make_commit(repo, stasher, text + "\n", tree->tree, parents);
    if (!stash) return fail(stash.error());
    if (auto recorded = record_stash(repo, *git_commit_id(stash->get()), text); !recorded)
        return fail(recorded.error());

    // git cleans the untracked files before its hard reset, so a file that was only removed from
    // the index comes back as HEAD has it.
    delete_stashed_files(*work, stashed_untracked);
    // A link that replaced a tracked file or folder is in the stash as a link; the reset puts
    // HEAD's file in its place rather than writing through it.
    const auto* head = reinterpret_cast<const git_object*>(base->head.get());
    // The changed paths leave submodules out, so with one anywhere the reset looks everywhere.
    if (holds_submodule(head_tree.get(), index->get())) {
        auto aside = set_links_aside_for_commit(repo, *work, base->head.get());
        if (!aside) return fail(aside.error());
        return reset_hard_to(repo, head, "the stash");
    }
    auto aside = set_links_aside_at(repo, *work, head_tree.get(), tree->changed);
    if (!aside) return fail(aside.error());
    if (auto reset = reset_hard_to(repo, head, tree->changed); !reset) return reset;
    return write_back_exact_case(repo, *work, head_tree.get(), gone_in_exact_case);
}

}  // namespace morvik::git
