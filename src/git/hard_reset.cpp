// A hard reset measured against the index, as git measures it.
#include "git/hard_reset.hpp"

#include "git/git_error.hpp"
#include "git/handles.hpp"
#include "git/path_array.hpp"
#include "git/replaced_files.hpp"

namespace morvik::git {

namespace {

Status reset_hard(git_repository* repo, const git_object* target, const std::vector<std::string>* paths) {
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
    if (!paths) {
        if (int rc = git_reset(repo, target, GIT_RESET_HARD, &options); rc < 0)
            return fail(take_git_error(rc).message);
        return {};
    }
    // libgit2's hard reset replaces the strategy, which would read the paths as patterns: its
    // forced checkout is made here, then the mixed reset does the rest as the hard one would.
    options.checkout_strategy = GIT_CHECKOUT_FORCE;
    PathArray only{*paths};
    limit_checkout(options, only);
    git_object* raw_tree = nullptr;
    if (int rc = git_object_peel(&raw_tree, target, GIT_OBJECT_TREE); rc < 0)
        return fail(take_git_error(rc).message);
    Object tree{raw_tree};
    if (int rc = git_checkout_tree(repo, tree.get(), &options); rc < 0) return fail(take_git_error(rc).message);
    if (int rc = git_reset(repo, target, GIT_RESET_MIXED, nullptr); rc < 0)
        return fail(take_git_error(rc).message);
    return {};
}

}  // namespace

Status reset_hard_to(git_repository* repo, const git_object* target) {
    return reset_hard(repo, target, nullptr);
}

Status reset_hard_to(git_repository* repo, const git_object* target, const std::vector<std::string>& paths) {
    return reset_hard(repo, target, &paths);
}

}  // namespace morvik::git
