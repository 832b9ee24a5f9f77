// Checkout of a branch, a remote-tracking branch or a commit.
#include "git/changes/checkout.hpp"

#include <fmt/format.h>

#include "core/unicode_text.hpp"
#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "git/file_safety/checkout_tree_safely.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/file_safety/repo_checks.hpp"
#include "git/filters/filter_session.hpp"
#include "git/opening/open_repo.hpp"
#include "git/references/branch_lookup.hpp"
#include "git/references/branch_tracking.hpp"
#include "git/references/current_head.hpp"
#include "git/references/ref_names.hpp"
#include "git/work_tree/worktree_branches.hpp"

namespace morvik::git {
namespace {

// What a target resolved to: the commit to write, and the branch HEAD will be on.
struct Resolved {
    Commit commit;
    // Three combinations occur: no branch means a detached HEAD, a branch alone means an existing
    // one, and a branch with an upstream means one still to be made.
    std::optional<std::string> branch;    // none for a commit target
    std::optional<std::string> upstream;  // the remote-tracking branch a new branch follows
    std::vector<std::string> command;     // the arguments of the equivalent git line
};

Result<Resolved> resolve_local(git_repository* repo, const std::string& name) {
    auto ref = lookup_branch(repo, name, GIT_BRANCH_LOCAL);
    if (!ref) return fail(ref.error());
    auto commit = branch_commit(ref->get());
    if (!commit) return fail(commit.error());
    return Resolved{std::move(*commit), name, std::nullopt, {"switch", name}};
}

// A remote target becomes the local branch of the same name when there is one, at its own commit.
Result<Resolved> resolve_remote(git_repository* repo, const std::string& name) {
    auto ref = lookup_branch(repo, name, GIT_BRANCH_REMOTE);
    if (!ref) return fail(ref.error());
    // The first slash divides remote from branch: "origin/feature/login" gives "feature/login". A
    // name without a slash, or one ending right after it as in "origin/", is refused.
    auto slash = name.find('/');
    if (slash == std::string::npos || slash + 1 == name.size())
        return fail(fmt::format("not a remote branch: {}", name));
    const std::string local = name.substr(slash + 1);
    // The result then has no upstream, so nothing is created later and the branch's tracking stays
    // as it is, even if the remote-tracking branch is at another commit.
    if (local_branch_exists(repo, local)) return resolve_local(repo, local);
    auto commit = branch_commit(ref->get());
    if (!commit) return fail(commit.error());
    // Filling in the upstream is what tells the later steps to create the branch, starting at the
    // remote-tracking branch's commit.
    return Resolved{std::move(*commit), local, name, {"switch", "-c", local, "--track", name}};
}

Result<Resolved> resolve_target(git_repository* repo, const CheckoutTarget& target) {
    if (const auto* branch = std::get_if<BranchTarget>(&target)) return resolve_local(repo, branch->name);
    if (const auto* remote = std::get_if<RemoteTarget>(&target)) return resolve_remote(repo, remote->name);
    // The two other kinds have returned by now, so this is the one left.
    const auto& id = std::get<CommitTarget>(target).id;
    auto commit = resolve_revision(repo, id);
    if (!commit) return fail(commit.error());
    // HEAD is detached even when the text is a branch's name, because no branch is filled in.
    return Resolved{std::move(*commit), std::nullopt, std::nullopt, {"switch", "--detach", trim(id)}};
}

bool is_unchanged(const CurrentHead& head, const Resolved& resolved, const std::string& target_id) {
    // A branch still has to be made, so there is work to do even if HEAD is at the same commit.
    if (resolved.upstream) return false;
    // The name is enough, since HEAD on a branch follows that branch's commit.
    if (resolved.branch) return head.branch == resolved.branch;
    // HEAD must be detached already: with HEAD on "main" at the very commit asked for, the
    // checkout still goes ahead to detach it.
    return !head.branch && head.commit == target_id;
}

// Makes the new branch when there is one to make, then points HEAD at the branch or the commit.
Status move_head(git_repository* repo, const Resolved& resolved) {
    if (!resolved.branch) {
        int rc = git_repository_set_head_detached(repo, git_commit_id(resolved.commit.get()));
        if (rc < 0) return fail(take_git_error(rc).message);
        return {};
    }
    // An existing branch skips this block and only has HEAD pointed at it.
    if (resolved.upstream) {
        git_reference* raw = nullptr;
        int rc = git_branch_create(&raw, repo, resolved.branch->c_str(), resolved.commit.get(), 0);
        if (rc < 0) return fail(take_git_error(rc).message);
        Reference made{raw};
        // Tracking is set before HEAD moves, so a failure here leaves the new branch made but HEAD
        // where it was.
        if (auto tracked = track_remote_branch(made.get(), *resolved.upstream); !tracked)
            return fail(tracked.error().message);
    }
    // libgit2 wants the full name here, and attaches HEAD to the branch instead of detaching it at
    // the commit.
    const std::string full = "refs/heads/" + *resolved.branch;
    if (int rc = git_repository_set_head(repo, full.c_str()); rc < 0) return fail(take_git_error(rc).message);
    return {};
}

}  // namespace

Result<CheckoutOutcome> checkout_target(const std::string& path, const CheckoutTarget& target) {
    FilterSession filters;  // one process per long-running filter for the whole operation
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    if (auto work = require_work_tree(repo->get()); !work) return fail(work.error());
    if (auto clean = require_clean_state(repo->get()); !clean) return fail(clean.error());
    // Noted before anything moves, to be compared with the resolved target below.
    const CurrentHead head = current_head(repo->get());
    auto resolved = resolve_target(repo->get(), target);
    if (!resolved) return fail(resolved.error());
    // Tested on the resolved branch, not on the target's text, so that "origin/main" is refused
    // when the local "main" is open elsewhere. A commit target takes no branch and skips this.
    if (resolved->branch) {
        auto others = git::branches_in_other_worktrees(path);
        if (auto other = others.find(*resolved->branch); other != others.end())
            return fail(fmt::format("{} is checked out in another worktree, {}: open that one instead",
                                    other->first, other->second));
    }
    const std::string target_id = oid_text(*git_commit_id(resolved->commit.get()));
    // Returns ahead of the lock check, so a lock held by another process does not fail a checkout
    // with nothing to do.
    if (is_unchanged(head, *resolved, target_id))
        return CheckoutOutcome{resolved->branch, target_id, false, true, {}, std::nullopt};
    LockFiles locks{.index = true, .head = true};
    // Only a new branch writes a reference of its own and its tracking settings; otherwise the
    // index and HEAD are enough.
    if (resolved->upstream) {
        locks.refs.push_back("refs/heads/" + *resolved->branch);
        locks.config = true;
    }
    if (auto free = require_no_lock_files(repo->get(), locks); !free) return fail(free.error());
    const auto* tree_source = reinterpret_cast<const git_object*>(resolved->commit.get());
    // The files are written before HEAD moves, so a failed write leaves HEAD on the old branch or
    // commit. In the reverse order, a failure would make the old files show up as changes against
    // the new HEAD.
    if (auto written = checkout_tree_safely(repo->get(), tree_source, "the checkout"); !written)
        return fail(written.error());
    if (auto moved = move_head(repo->get(), *resolved); !moved) return fail(moved.error());
    // The third value is true only when the branch was newly made, not when a remote target led to
    // an existing one.
    return CheckoutOutcome{resolved->branch,
                           target_id,
                           resolved->upstream.has_value(),
                           false,
                           {equiv::git_command_line(resolved->command)},
                           std::nullopt};
}

}  // namespace morvik::git
