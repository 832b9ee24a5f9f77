// Undo of the last commit: a mixed reset to the first parent, refused once a remote holds it.
#include "git/changes/undo_commit.hpp"

#include <fmt/format.h>

#include "equiv/git_command_line.hpp"
#include "git/base/commit_texts.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "git/base/read_head.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/file_safety/repo_checks.hpp"
#include "git/opening/open_repo.hpp"
#include "git/references/reference_iteration.hpp"

namespace morvik::git {
namespace {

// Refuses when a remote-tracking branch holds the commit: published history stays as it is.
Status require_unpublished(git_repository* repo, const git_oid& commit, const std::string& short_id) {
    return for_each_reference_matching(repo, "refs/remotes/*", [&](git_reference* ref) -> Status {
        // A reference that peels to no commit cannot hold this one, so it counts as no objection.
        auto tip = peeled_commit_id(ref);
        if (!tip) return {};
        // Equality needs its own test: libgit2 does not count a commit as its own descendant, so a
        // remote branch whose tip is exactly this commit would otherwise be missed.
        bool holds = git_oid_equal(&*tip, &commit);
        if (!holds) {
            int descends = git_graph_descendant_of(repo, &*tip, &commit);
            if (descends < 0) git_error_clear();
            holds = descends == 1;
        }
        if (!holds) return {};
        // The shorthand drops the prefix: refs/remotes/origin/main is named origin/main in the
        // message.
        const char* name = git_reference_shorthand(ref);
        return fail(fmt::format("{} is already on {}: revert it instead, so the history there stays as it is",
                                short_id, name ? name : "a remote"));
    });
}

}  // namespace

Result<equiv::Outcome> undo_last_commit(const std::string& path) {
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    if (auto work = require_work_tree(repo->get()); !work) return fail(work.error());
    if (auto clean = require_clean_state(repo->get()); !clean) return fail(clean.error());
    auto head = read_head(repo->get());
    if (!head) return fail(head.error());
    const git_oid commit_id = *git_commit_id(head->commit.get());
    const std::string short_id = short_id_of(oid_text(commit_id));
    git_commit* raw_parent = nullptr;
    // Parent 0 is the first parent, so undoing a merge goes back to the side it was merged into.
    if (int rc = git_commit_parent(&raw_parent, head->commit.get(), 0); rc < 0) {
        take_git_error(rc);
        return fail(fmt::format("{} is the first commit: there's nothing to go back to", short_id));
    }
    Commit parent{raw_parent};
    // Both refusals, this one and the lock files below, come before the reset, so a refused undo
    // leaves the branch and the index as they were.
    if (auto unpublished = require_unpublished(repo->get(), commit_id, short_id); !unpublished)
        return fail(unpublished.error());
    // The reset rewrites the index and moves the branch, so a lock on either has to stop it here.
    LockFiles locks{.index = true};
    if (auto free = require_no_lock_files(repo->get(), add_current_branch(repo->get(), locks)); !free)
        return fail(free.error());
    // A mixed reset moves the branch and sets the index to the parent's tree but leaves the work
    // tree alone, which is what keeps the undone changes as unstaged edits.
    if (int rc =
            git_reset(repo->get(), reinterpret_cast<git_object*>(parent.get()), GIT_RESET_MIXED, nullptr);
        rc < 0)
        return fail(take_git_error(rc).text());
    // head was read before the reset, so its commit is still the undone one, and its summary can
    // be quoted although the branch has moved on.
    return equiv::Outcome{
        fmt::format("Cancelled {} \"{}\": {} is back at {}, and its changes are in your files, unstaged.",
                    short_id, commit_summary_text(head->commit.get()), head->branch.value_or("HEAD"),
                    short_id_of(oid_text(*git_commit_id(parent.get())))),
        {equiv::git_command_line({"reset", "--mixed", "HEAD~1"})}};
}

}  // namespace morvik::git
