// A stash applied on its base from its own commits.
#include "git/stashes/stash_apply_on_base.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/path_array.hpp"
#include "git/base/repository_index.hpp"
#include "git/file_safety/replaced_files.hpp"

namespace morvik::git {
namespace {

Result<Tree> tree_of(const git_commit* commit) {
    git_tree* raw = nullptr;
    if (int rc = git_commit_tree(&raw, commit); rc < 0) return fail(take_git_error(rc).message);
    return Tree{raw};
}

Result<Tree> parent_tree(const git_commit* commit, unsigned n) {
    git_commit* raw = nullptr;
    if (int rc = git_commit_parent(&raw, commit, n); rc < 0) return fail(take_git_error(rc).message);
    Commit parent{raw};
    return tree_of(parent.get());
}

// What the stash's work changed from its base: every path to write, and those new in the work.
struct WorkChanges {
    std::vector<std::string> paths;
    std::vector<std::string> added;
    std::vector<std::string> given_to_submodules;  // a file or link of the base, a submodule now
};

Result<WorkChanges> work_changes(git_repository* repo, git_tree* base, git_tree* work) {
    git_diff_options options;
    git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
    // A file that became a link is a change of kind at one path, not a new file to stage.
    options.flags = GIT_DIFF_INCLUDE_TYPECHANGE | GIT_DIFF_IGNORE_SUBMODULES;
    git_diff* raw = nullptr;
    if (int rc = git_diff_tree_to_tree(&raw, repo, base, work, &options); rc < 0)
        return fail(take_git_error(rc).message);
    Diff diff{raw};
    WorkChanges changes;
    for (std::size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
        const bool was_file =
            delta->old_file.mode != GIT_FILEMODE_COMMIT && delta->old_file.mode != GIT_FILEMODE_UNREADABLE;
        if (delta->new_file.mode == GIT_FILEMODE_COMMIT && was_file)
            changes.given_to_submodules.emplace_back(delta->new_file.path);
        if (delta->old_file.mode == GIT_FILEMODE_COMMIT || delta->new_file.mode == GIT_FILEMODE_COMMIT)
            continue;
        changes.paths.emplace_back(delta->new_file.path);
        if (delta->status == GIT_DELTA_ADDED) changes.added.emplace_back(delta->new_file.path);
    }
    return changes;
}

int collect_file(const char* root, const git_tree_entry* entry, void* payload) {
    if (git_tree_entry_type(entry) != GIT_OBJECT_TREE)
        static_cast<std::vector<std::string>*>(payload)->push_back(std::string{root} +
                                                                   git_tree_entry_name(entry));
    return 0;
}

// The tree's files at the paths written into the work tree, measured against `baseline` (none:
// HEAD's tree); the index is left alone. Files rewritten are replaced, never written through.
Status write_files(git_repository* repo, git_tree* tree, const std::vector<std::string>& paths,
                   git_tree* baseline = nullptr) {
    if (paths.empty()) return {};  // no paths would mean every path
    git_checkout_options options;
    git_checkout_options_init(&options, GIT_CHECKOUT_OPTIONS_VERSION);
    options.baseline = baseline;
    options.checkout_strategy =
        GIT_CHECKOUT_FORCE | GIT_CHECKOUT_DONT_UPDATE_INDEX | GIT_CHECKOUT_DONT_WRITE_INDEX;
    ReplacedFiles replaced{repo};
    replaced.attach(options);
    PathArray only{paths};
    limit_checkout(options, only);
    if (int rc = git_checkout_tree(repo, reinterpret_cast<const git_object*>(tree), &options); rc < 0)
        return fail(take_git_error(rc).message);
    return {};
}

// git stash apply stages what is new in the stash's work, so that it is not left untracked.
Status stage_new_files(git_repository* repo, const std::vector<std::string>& added) {
    if (added.empty()) return {};
    auto index = repository_index(repo);
    if (!index) return fail(index.error());
    for (const auto& path : added)
        if (int rc = git_index_add_bypath(index->get(), path.c_str()); rc < 0)
            return fail(take_git_error(rc).message);
    if (int rc = git_index_write(index->get()); rc < 0) return fail(take_git_error(rc).message);
    return {};
}

}  // namespace

Result<bool> stash_is_on_head(git_repository* repo, const git_oid& stash) {
    git_commit* raw = nullptr;
    if (int rc = git_commit_lookup(&raw, repo, &stash); rc < 0) return fail(take_git_error(rc).message);
    Commit commit{raw};
    git_commit* raw_base = nullptr;
    if (int rc = git_commit_parent(&raw_base, commit.get(), 0); rc < 0)
        return fail(take_git_error(rc).message);
    Commit base{raw_base};
    git_object* head = nullptr;
    if (int rc = git_revparse_single(&head, repo, "HEAD^{tree}"); rc < 0)
        return fail(take_git_error(rc).message);
    Object head_tree{head};
    return git_oid_equal(git_object_id(head_tree.get()), git_commit_tree_id(base.get())) != 0;
}

Status apply_stash_on_base(git_repository* repo, const git_oid& stash) {
    git_commit* raw = nullptr;
    if (int rc = git_commit_lookup(&raw, repo, &stash); rc < 0) return fail(take_git_error(rc).message);
    Commit commit{raw};
    auto base = parent_tree(commit.get(), 0);
    if (!base) return fail(base.error());
    auto work = tree_of(commit.get());
    if (!work) return fail(work.error());
    auto changes = work_changes(repo, base->get(), work->get());
    if (!changes) return fail(changes.error());
    if (auto written = write_files(repo, work->get(), changes->paths); !written) return written;
    // git's apply takes the base's file away where the stash has a submodule, and makes no folder
    // for it (nor does a checkout of a submodule it does not update). HEAD has the file.
    for (const auto& path : changes->given_to_submodules) {
        const std::filesystem::path place = std::filesystem::path{git_repository_workdir(repo)} / path;
        std::error_code error;
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(place, error)))
            std::filesystem::remove(place, error);
    }
    if (git_commit_parentcount(commit.get()) >= 3) {
        auto untracked = parent_tree(commit.get(), 2);
        if (!untracked) return fail(untracked.error());
        std::vector<std::string> files;
        if (int rc = git_tree_walk(untracked->get(), GIT_TREEWALK_PRE, collect_file, &files); rc < 0)
            return fail(take_git_error(rc).message);
        // Measured against the work just written: against HEAD, an untracked file where HEAD has a
        // folder reads as a change of kind, which libgit2 1.5.1 does not write where nothing stands.
        if (auto written = write_files(repo, untracked->get(), files, work->get()); !written) return written;
    }
    return stage_new_files(repo, changes->added);
}

}  // namespace morvik::git
