// A hard reset measured against the index, as git measures it.
#include "git/hard_reset.hpp"

#include "git/git_error.hpp"
#include "git/handles.hpp"
#include "git/replaced_files.hpp"

namespace morvik::git {

Status reset_hard_to(git_repository* repo, const git_object* target) {
    // libgit2 measures the work tree against HEAD by default, so a file removed from the index
    // (git rm --cached) and absent from the target reads as tracked and is deleted; git leaves it.
    git_index* raw = nullptr;
    if (int rc = git_repository_index(&raw, repo); rc < 0) return fail(take_git_error(rc).message);
    Index baseline{raw};
    git_checkout_options options;
    git_checkout_options_init(&options, GIT_CHECKOUT_OPTIONS_VERSION);
    options.baseline_index = baseline.get();
    // libgit2 forces the strategy of a hard reset; the rest of the options are ours.
    ReplacedFiles replaced{repo};
    replaced.attach(options);
    if (int rc = git_reset(repo, target, GIT_RESET_HARD, &options); rc < 0)
        return fail(take_git_error(rc).message);
    return {};
}

}  // namespace morvik::git
