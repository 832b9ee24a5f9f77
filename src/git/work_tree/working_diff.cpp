// Building the staged and unstaged diffs with the options both the change list and the file diff use.
#include "git/work_tree/working_diff.hpp"

#include <git2/sys/diff.h>

#include "git/base/git_error.hpp"
#include "git/base/path_array.hpp"

namespace morvik::git {
namespace {

// Makes the libgit2 diffs of both working sides from one set of options, so the size limit is the
// same for each. Unstaged requests meet in unstaged_diff_with, which leaves submodules out and
// narrows the diff to the given paths; the staged side compares HEAD's tree to the index and then
// pairs renames. The noting variant also collects, through a callback, files that were hashed and
// found equal.
git_diff_options working_diff_options(WorkingSide side) {
    git_diff_options options;
    git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
    options.max_size = static_cast<git_off_t>(max_working_text_blob);
    if (side == WorkingSide::Unstaged)
        options.flags =
            GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS | GIT_DIFF_SHOW_UNTRACKED_CONTENT;
    return options;
}

bool is_blob(std::uint32_t mode) {
    return mode == GIT_FILEMODE_BLOB || mode == GIT_FILEMODE_BLOB_EXECUTABLE;
}

// Unchanged deltas are dropped here, so the list is the one the plain diff makes; a hashed one
// carries the id of the work folder's file.
int note_unchanged(const git_diff*, const git_diff_delta* delta, const char*, void* payload) {
    // Zero keeps the delta in the diff; the 1 returned at the end drops it and lets the diff go
    // on, where a negative value would abort it.
    if (delta->status != GIT_DELTA_UNMODIFIED) return 0;
    const git_diff_file& now = delta->new_file;
    if (!git_oid_is_zero(&now.id) && is_blob(now.mode) && now.mode == delta->old_file.mode &&
        git_oid_equal(&now.id, &delta->old_file.id))
        static_cast<std::vector<UnchangedFile>*>(payload)->push_back({now.path, now.id});
    return 1;
}

Result<Diff> unstaged_diff_with(git_repository* repo, const std::vector<std::string>& paths, git_index* index,
                                git_diff_options& options) {
    // Its submodules are read by changed_gitlinks: libgit2 would look each one up.
    options.flags |= GIT_DIFF_IGNORE_SUBMODULES;
    // Must live until the diff is made, since options.pathspec borrows its array. With no paths
    // the pathspec stays unset and the whole work folder is compared.
    PathArray specs{paths};
    if (!paths.empty()) {
        options.pathspec = specs.raw;
        // Paths are taken literally: a file named "a[1].txt" would otherwise be read as a pattern
        // and miss itself.
        options.flags |= GIT_DIFF_DISABLE_PATHSPEC_MATCH;
    }
    git_diff* raw = nullptr;
    if (int rc = git_diff_index_to_workdir(&raw, repo, index, &options); rc < 0)
        return fail(take_git_error(rc).text());
    return Diff{raw};
}

}  // namespace

bool hashed_unlisted_files(git_diff* diff) {
    git_diff_perfdata perf = GIT_DIFF_PERFDATA_INIT;
    if (git_diff_get_perfdata(&perf, diff) < 0) return git_error_clear(), false;
    std::size_t listed = 0;
    // Listed files with a zero id were not hashed and don't count. With 5 hashes taken and 3
    // listed ids, 2 files were hashed without being listed, so the answer is true.
    for (std::size_t i = 0; i < git_diff_num_deltas(diff); ++i)
        if (!git_oid_is_zero(&git_diff_get_delta(diff, i)->new_file.id)) ++listed;
    return perf.oid_calculations > listed;
}

WorkFolderDiff unstaged_work_folder(git_repository* repo) {
    return {repo, working_diff_options(WorkingSide::Unstaged)};
}

Result<Diff> unstaged_diff_of(git_repository* repo, const std::vector<std::string>& paths, git_index* index) {
    git_diff_options options = working_diff_options(WorkingSide::Unstaged);
    return unstaged_diff_with(repo, paths, index, options);
}

Result<Diff> unstaged_diff_noting(git_repository* repo, const std::vector<std::string>& paths,
                                  git_index* index, std::vector<UnchangedFile>& unchanged) {
    git_diff_options options = working_diff_options(WorkingSide::Unstaged);
    // Without this flag unmodified files would never reach the callback, and nothing would be
    // noted.
    options.flags |= GIT_DIFF_INCLUDE_UNMODIFIED;
    options.notify_cb = note_unchanged;
    options.payload = &unchanged;
    return unstaged_diff_with(repo, paths, index, options);
}

Result<Diff> working_diff(git_repository* repo, WorkingSide side, const std::optional<std::string>& only_path,
                          git_index* index) {
    if (side == WorkingSide::Unstaged)
        return unstaged_diff_of(repo, only_path ? std::vector{*only_path} : std::vector<std::string>{},
                                index);
    git_diff_options options = working_diff_options(side);
    git_diff* raw = nullptr;
    Tree tree = head_tree(repo);
    if (int rc = git_diff_tree_to_index(&raw, repo, tree.get(), index, &options); rc < 0)
        return fail(take_git_error(rc).text());
    // Owned before the rename search, so a failure there still frees the diff.
    Diff diff{raw};
    if (int rc = git_diff_find_similar(diff.get(), nullptr); rc < 0) return fail(take_git_error(rc).text());
    return diff;
}

}  // namespace morvik::git
