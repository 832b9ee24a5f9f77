// A merge into a local branch: up to date, fast-forward, merge commit, or conflicts started in
// the work tree.
#include "git/changes/merge.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "core/unicode_text.hpp"
#include "core/write_atomic.hpp"
#include "equiv/count_noun.hpp"
#include "equiv/git_command_line.hpp"
#include "equiv/shell_quote.hpp"
#include "git/base/conflict_paths.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "git/changes/merge_options.hpp"
#include "git/changes/merge_sides.hpp"
#include "git/file_safety/checkout_tree_safely.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/file_safety/repo_checks.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

// The author's name and email after trimming, used for both the commit's signature and the
// displayed commands so that the two agree.
struct Identity {
    std::string name;
    std::string email;
};

// Strict, as libgit2 defines it: equal commits give false, so merge compares the ids separately.
Result<bool> descends_from(git_repository* repo, const git_commit* commit, const git_commit* ancestor) {
    int rc = git_graph_descendant_of(repo, git_commit_id(commit), git_commit_id(ancestor));
    if (rc < 0) return fail(take_git_error(rc).message);
    return rc == 1;
}

std::string merge_message(const std::string& source, const std::string& target) {
    return fmt::format("Merge {} into {}", source, target);
}

// A merge into the current branch needs a work tree without changes, untracked files included. The
// message lists at most five paths in sorted order: with 7 changed it names five and ends with
// "and 2 more".
Status require_no_changes(git_repository* repo, const std::string& target) {
    if (auto work = require_work_tree(repo); !work) return fail(work.error());
    auto paths = changed_paths(repo, Untracked::Included);
    if (!paths) return fail(paths.error());
    if (paths->empty()) return {};
    std::sort(paths->begin(), paths->end());
    const std::size_t shown = std::min<std::size_t>(paths->size(), 5);
    const std::string listed = join_paths({paths->begin(), paths->begin() + static_cast<long>(shown)});
    const std::string more = paths->size() > shown ? fmt::format(" and {} more", paths->size() - shown) : "";
    return fail(
        fmt::format("{} has uncommitted changes ({}{}): commit or discard them first", target, listed, more));
}

// The current branch moves through a safe checkout of the commit's tree; another branch only as a reference.
Status move_target(git_repository* repo, git_reference* branch, const MergeSides& sides, const git_oid& to,
                   const char* reflog_message) {
    if (sides.target_is_head) {
        git_commit* raw = nullptr;
        if (int rc = git_commit_lookup(&raw, repo, &to); rc < 0) return fail(take_git_error(rc).message);
        Commit commit{raw};
        // The files go first, so a refused checkout returns while the branch still points at its
        // old commit.
        if (auto checked_out =
                checkout_tree_safely(repo, reinterpret_cast<const git_object*>(commit.get()), "the merge");
            !checked_out)
            return checked_out;
    }
    git_reference* moved = nullptr;
    // libgit2 checks that the branch still holds the id it was looked up with, so a commit made by
    // another process in the meantime fails the move instead of being dropped from the branch.
    if (int rc = git_reference_set_target(&moved, branch, &to, reflog_message); rc < 0)
        return fail(take_git_error(rc).message);
    Reference moved_branch{moved};
    return {};
}

// --no-ff is given even when the branches have diverged, so the command makes a merge commit in
// the same cases as merge_commit does.
std::string head_merge_command(const Identity& who, const std::string& source, const std::string& target) {
    return equiv::git_command_with_identity(
        who.name, who.email, {"merge", "--no-ff", "-m", merge_message(source, target), source});
}

// merge-tree and commit-tree, then update-ref: a merge commit made without a work tree.
std::string other_branch_merge_command(const Identity& who, const std::string& source,
                                       const std::string& target) {
    using equiv::shell_quote;
    // The commands nest from the inside out: merge-tree prints a tree id, commit-tree turns it
    // into a commit and prints that id, and update-ref stores it. The target comes first in both
    // merge-tree and the -p list, which makes it the first parent, as in merge_commit.
    const std::string tree = equiv::git_command_line({"merge-tree", "--write-tree", target, source});
    const std::string commit =
        fmt::format(R"x({} commit-tree "$({})" -p {} -p {} -m {})x",
                    equiv::git_command_with_identity(who.name, who.email, {}), tree, shell_quote(target),
                    shell_quote(source), shell_quote(merge_message(source, target)));
    // update-ref needs the full name; a bare "main" would not mean refs/heads/main.
    return fmt::format(R"x(git update-ref {} "$({})")x", shell_quote("refs/heads/" + target), commit);
}

std::string merge_command(const Identity& who, const MergeRequest& request, const MergeSides& sides) {
    if (sides.target_is_head) return head_merge_command(who, request.source, sides.target);
    return other_branch_merge_command(who, request.source, sides.target);
}

// Reached only when the source descends from the target, so ahead is the number of commits the
// target gains. No commit is made, which is why no identity is asked for here.
Result<equiv::Outcome> fast_forward(git_repository* repo, git_reference* branch, const MergeRequest& request,
                                    const MergeSides& sides) {
    const git_oid& to = *git_commit_id(sides.source_commit.get());
    std::size_t ahead = 0, behind = 0;
    if (int rc = git_graph_ahead_behind(&ahead, &behind, repo, &to, git_commit_id(sides.target_commit.get()));
        rc < 0)
        return fail(take_git_error(rc).message);
    if (auto moved = move_target(repo, branch, sides, to, "merge: fast-forward"); !moved)
        return fail(moved.error());
    // git merge moves only the checked-out branch, so another branch is shown as an update-ref to
    // the full commit id.
    const std::string command =
        sides.target_is_head
            ? equiv::git_command_line({"merge", "--ff-only", request.source})
            : equiv::git_command_line({"update-ref", "refs/heads/" + sides.target, oid_text(to)});
    return equiv::Outcome{fmt::format("Fast-forwarded {} to {} ({}).", sides.target, request.source,
                                      equiv::count_noun(ahead, "commit")),
                          {command}};
}

Status write_merge_message(git_repository* repo, const std::string& message) {
    // git_repository_path gives the git folder of this very worktree, where a linked worktree
    // keeps its own merge state.
    const std::filesystem::path file = std::filesystem::path{git_repository_path(repo)} / "MERGE_MSG";
    if (auto written = write_atomic(file, message + "\n", FileAccess::LikeTarget); !written)
        return fail(fmt::format("could not write MERGE_MSG: {}", written.error()));
    return {};
}

// The merge written into the work tree with conflict markers, MERGE_HEAD and our MERGE_MSG.
Result<equiv::Outcome> start_conflicts(git_repository* repo, const Identity& who, const MergeRequest& request,
                                       const MergeSides& sides, std::size_t conflicts) {
    git_annotated_commit* raw = nullptr;
    // git_merge takes annotated commits. Looking it up by id pins the merge to the commit already
    // tested, even if the source branch has moved since.
    if (int rc = git_annotated_commit_lookup(&raw, repo, git_commit_id(sides.source_commit.get())); rc < 0)
        return fail(take_git_error(rc).message);
    AnnotatedCommit theirs{raw};
    // The work tree is clean, so only an ignored link can stand at a folder their side fills.
    if (auto clear = refuse_links_in_the_way(
            repo, reinterpret_cast<const git_object*>(sides.source_commit.get()), "the merge");
        !clear)
        return fail(clear.error());
    const git_annotated_commit* heads[] = {theirs.get()};
    git_checkout_options checkout;
    git_checkout_options_init(&checkout, GIT_CHECKOUT_OPTIONS_VERSION);
    // The safe strategy makes libgit2 refuse to overwrite local content instead of forcing their
    // side over it.
    checkout.checkout_strategy = GIT_CHECKOUT_SAFE;
    // Built by the same call as for the trial merge in merge_commit, so the conflicts written to
    // the files follow the same rules as those counted.
    const git_merge_options options = merge_options(repo);
    if (int rc = git_merge(repo, heads, 1, &options, &checkout); rc < 0)
        return fail(take_git_error(rc).message);
    // Must follow git_merge, which writes a MERGE_MSG of its own that would otherwise replace this
    // one.
    if (auto written = write_merge_message(repo, merge_message(request.source, sides.target)); !written)
        return fail(written.error());
    // Started conflicts are an outcome, not an error. The branch has not moved: the merge commit
    // is left to the commit that follows the resolution.
    return equiv::Outcome{fmt::format("Merging {} into {}: {} with conflicts. Resolve them, then commit.",
                                      request.source, sides.target, equiv::count_noun(conflicts, "file")),
                          {head_merge_command(who, request.source, sides.target)}};
}

// Chooses between three answers: another branch is refused, the current branch is refused unless
// the request asks to start conflicts, and otherwise the merge is started in the work tree.
Result<equiv::Outcome> refuse_conflicts(git_repository* repo, git_index* merged, const Identity& who,
                                        const MergeRequest& request, const MergeSides& sides) {
    const auto paths = sorted_conflict_paths(merged);
    const std::string files = join_paths(paths);
    // Tested before start_conflicts, because resolving needs the target's files in this work tree;
    // asking to start does not help for another branch.
    if (!sides.target_is_head)
        return fail(fmt::format(
            "merging {0} into {1} would conflict in {2}: check out {1} and merge there to resolve them. "
            "Nothing changed.",
            request.source, sides.target, files));
    if (!request.start_conflicts)
        return fail(
            fmt::format("merging {} into {} conflicts in {}: start it to resolve them. Nothing changed.",
                        request.source, sides.target, files));
    return start_conflicts(repo, who, request, sides, paths.size());
}

// Merges in memory first and writes the tree and commit as objects. Files and the branch change
// only in move_target at the end, or in start_conflicts, so the refusals before that leave both as
// they were.
Result<equiv::Outcome> merge_commit(git_repository* repo, git_reference* branch, const MergeRequest& request,
                                    const MergeSides& sides) {
    const Identity who{trim(request.author_name), trim(request.author_email)};
    // Checked before the merge is tried, so a missing identity is reported even where the merge
    // would conflict.
    if (who.name.empty() || who.email.empty())
        return fail("no commit identity: set a name and email on the profile");
    git_index* raw_index = nullptr;
    const git_merge_options options = merge_options(repo);
    // The target is passed as our side and the source as theirs. The result is a separate index in
    // memory; the repository's own index is not touched.
    if (int rc = git_merge_commits(&raw_index, repo, sides.target_commit.get(), sides.source_commit.get(),
                                   &options);
        rc < 0)
        return fail(take_git_error(rc).message);
    Index merged{raw_index};
    // Must come before the tree is written, since an index with conflicts cannot become a tree.
    if (git_index_has_conflicts(merged.get()))
        return refuse_conflicts(repo, merged.get(), who, request, sides);

    git_oid tree_id;
    // The merged index belongs to no repository, so the one that receives the tree has to be
    // named.
    if (int rc = git_index_write_tree_to(&tree_id, merged.get(), repo); rc < 0)
        return fail(take_git_error(rc).message);
    git_tree* raw_tree = nullptr;
    if (int rc = git_tree_lookup(&raw_tree, repo, &tree_id); rc < 0) return fail(take_git_error(rc).message);
    Tree tree{raw_tree};
    git_signature* raw_signature = nullptr;
    if (int rc = git_signature_now(&raw_signature, who.name.c_str(), who.email.c_str()); rc < 0)
        return fail(fmt::format("invalid commit identity: {}", take_git_error(rc).message));
    Signature signature{raw_signature};
    const std::string message = merge_message(request.source, sides.target) + "\n";
    // The target is the first parent, so a first-parent log of the branch keeps following its own
    // history.
    const git_commit* parents[] = {sides.target_commit.get(), sides.source_commit.get()};
    git_oid id;
    // The null reference name creates the commit without moving a branch. If the checkout in
    // move_target then refuses, the commit is merely unreachable and the target stays at its old
    // tip.
    if (int rc = git_commit_create(&id, repo, nullptr, signature.get(), signature.get(), nullptr,
                                   message.c_str(), tree.get(), 2, parents);
        rc < 0)
        return fail(take_git_error(rc).message);
    if (auto moved = move_target(repo, branch, sides, id, "merge"); !moved) return fail(moved.error());
    return equiv::Outcome{
        fmt::format("Merged {} into {} as {}.", request.source, sides.target, oid_text(id).substr(0, 7)),
        {merge_command(who, request, sides)}};
}

}  // namespace

// The order decides the answer: up to date first, then uncommitted changes, then locks, then
// fast-forward or merge commit. The graph is asked in both directions, since each of the first and
// last choices needs a different one.
Result<equiv::Outcome> merge(const std::string& path, const MergeRequest& request) {
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    auto sides = prepare_merge(repo->get(), path, request.target, request.source);
    if (!sides) return fail(sides.error());
    git_reference* raw = nullptr;
    // Uses the target name from prepare_merge instead of the request's, so the reference moved is
    // the one whose commit was resolved.
    if (int rc = git_branch_lookup(&raw, repo->get(), sides->target.c_str(), GIT_BRANCH_LOCAL); rc < 0)
        return fail(take_git_error(rc).message);
    Reference branch{raw};

    const git_commit* ours = sides->target_commit.get();
    const git_commit* theirs = sides->source_commit.get();
    auto contained = descends_from(repo->get(), ours, theirs);
    if (!contained) return fail(contained.error());
    // Equal tips need their own test because descends_from is false for them. Being up to date is
    // answered before the checks below, so changed files or a lock do not stand in its way.
    if (git_oid_equal(git_commit_id(ours), git_commit_id(theirs)) || *contained)
        return equiv::Outcome{
            fmt::format("Already up to date: {} has everything in {}.", sides->target, request.source), {}};
    // Only the current branch has files in this work tree; a merge into another branch leaves them
    // alone, so changes there do not matter.
    if (sides->target_is_head)
        if (auto clean = require_no_changes(repo->get(), sides->target); !clean) return fail(clean.error());
    // Gathers the locks that this move will need: the current branch's and the index when files
    // change, or just the other branch's reference. They are checked before the first change, so a
    // held lock does not stop the merge halfway.
    LockFiles locks;
    if (sides->target_is_head)
        add_current_branch(repo->get(), locks).index = true;
    else
        locks.refs.push_back(git_reference_name(branch.get()));
    if (auto free = require_no_lock_files(repo->get(), locks); !free) return fail(free.error());
    // With no_ff the test is skipped, and a source that is simply ahead still gets a merge commit
    // with two parents. Without it, a target at A and a source at A-B-C moves straight to C.
    if (!request.no_ff) {
        auto forward = descends_from(repo->get(), theirs, ours);
        if (!forward) return fail(forward.error());
        if (*forward) return fast_forward(repo->get(), branch.get(), request, *sides);
    }
    return merge_commit(repo->get(), branch.get(), request, *sides);
}

}  // namespace morvik::git
