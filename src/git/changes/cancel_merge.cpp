// Cancelling a merge in progress: a hard reset to HEAD, then the merge files removed.
#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/changes/merge.hpp"
#include "git/file_safety/links_in_the_way.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/file_safety/replaced_files.hpp"
#include "git/file_safety/repo_checks.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {

Result<equiv::Outcome> cancel_merge(const std::string& path) {
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    auto work = require_work_tree(repo->get());
    if (!work) return fail(work.error());
    // Only a merge is accepted; during a rebase or a cherry-pick the reset and cleanup below would
    // throw away that operation's state instead.
    if (git_repository_state(repo->get()) != GIT_REPOSITORY_STATE_MERGE)
        return fail("no merge is in progress");
    // A hard reset writes the index and updates the branch HEAD is on, so the locks of both are
    // checked first.
    LockFiles locks{.index = true};
    if (auto free = require_no_lock_files(repo->get(), add_current_branch(repo->get(), locks)); !free)
        return fail(free.error());
    git_object* raw = nullptr;
    // The suffix makes sure a commit is returned, which the cast below relies on. In a repository
    // without commits this fails, and nothing has been changed.
    if (int rc = git_revparse_single(&raw, repo->get(), "HEAD^{commit}"); rc < 0)
        return fail(take_git_error(rc).message);
    Object head{raw};
    // Done before the reset, which is what writes the files.
    auto aside = set_links_aside_for_commit(repo->get(), *work, reinterpret_cast<git_commit*>(head.get()),
                                            CheckoutBaseline::HeadTree);
    if (!aside) return fail(aside.error());
    git_checkout_options checkout;
    git_checkout_options_init(&checkout, GIT_CHECKOUT_OPTIONS_VERSION);
    // Force lets the reset write over files the merge changed, conflict markers included.
    checkout.checkout_strategy = GIT_CHECKOUT_FORCE;
    ReplacedFiles replaced{repo->get()};
    replaced.attach(checkout);
    if (int rc = git_reset(repo->get(), head.get(), GIT_RESET_HARD, &checkout); rc < 0)
        return fail(take_git_error(rc).message);
    // Reached only after a successful reset, so a failed one returns before this call removes the
    // merge's records.
    if (int rc = git_repository_state_cleanup(repo->get()); rc < 0) return fail(take_git_error(rc).message);
    return equiv::Outcome{"Aborted the merge: everything is back as it was before it.",
                          {equiv::git_command_line({"merge", "--abort"})}};
}

}  // namespace morvik::git
