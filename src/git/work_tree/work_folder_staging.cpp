// Staging the work folder from the deltas of one diff. libgit2's git_index_add_all and
// git_index_update_all walk their diff with git_diff_foreach, which reads every changed file for
// a patch; in libgit2 1.5.1 an empty work file under a filter then aborts the process (see
// delta_patch.hpp). The deltas alone say what to add and what to remove.
#include "git/work_tree/work_folder_staging.hpp"

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/status_paths.hpp"

namespace morvik::git {

Status stage_work_folder(git_repository* repo, git_index* index) {
    git_diff_options options;
    git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
    options.flags =
        GIT_DIFF_INCLUDE_TYPECHANGE | GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS;
    git_diff* raw = nullptr;
    if (int rc = git_diff_index_to_workdir(&raw, repo, index, &options); rc < 0)
        return fail(take_git_error(rc).text());
    Diff diff{raw};
    for (std::size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
        if (is_nested_repository_entry(delta->old_file.path)) continue;
        int rc = (delta->new_file.flags & GIT_DIFF_FLAG_EXISTS) != 0
                     ? git_index_add_bypath(index, delta->new_file.path)
                     : git_index_remove_bypath(index, delta->old_file.path);
        if (rc < 0) return fail(take_git_error(rc).text());
    }
    return {};
}

}  // namespace morvik::git
