// The shared checks of the changing operations.
#include "git/file_safety/repo_checks.hpp"

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/status_paths.hpp"

namespace morvik::git {

// Answers, without changing the repository, the questions a changing operation asks before it
// starts: where the work tree is, whether another operation is under way, and which paths have
// uncommitted changes. A refusal or a libgit2 failure comes back as an error text for the caller
// to pass on.
Result<std::filesystem::path> require_work_tree(git_repository* repo) {
    const char* work = git_repository_workdir(repo);
    if (git_repository_is_bare(repo) || work == nullptr) return fail("a bare repository has no working tree");
    return std::filesystem::path{work};
}

Status require_clean_state(git_repository* repo) {
    if (git_repository_state(repo) != GIT_REPOSITORY_STATE_NONE)
        return fail("another operation (merge, rebase, …) is in progress");
    return {};
}

Result<std::vector<std::string>> changed_paths(git_repository* repo, Untracked untracked) {
    git_status_options options;
    git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
    options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
    options.flags = GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
    // Recursing into untracked folders has no effect on its own: without this flag untracked
    // entries are left out altogether, which is what Excluded relies on.
    if (untracked == Untracked::Included) options.flags |= GIT_STATUS_OPT_INCLUDE_UNTRACKED;
    git_status_list* raw = nullptr;
    if (int rc = git_status_list_new(&raw, repo, &options); rc < 0) return fail(take_git_error(rc).message);
    StatusList list{raw};
    return collect_status_paths(list.get());
}

}  // namespace morvik::git
