// The branch push and the tag push: the checks before anything goes out, the single refspec
// through libgit2, the server's refusals, and what changes here afterwards.
#include "network/push.hpp"

#include <fmt/format.h>

#include "core/unicode_text.hpp"
#include "equiv/count_noun.hpp"
#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "git/opening/open_repo.hpp"
#include "git/references/branch_tracking.hpp"
#include "git/references/ref_names.hpp"
#include "git/references/remote_config.hpp"
#include "lfs/lfs_attributes.hpp"
#include "lfs/lfs_progress.hpp"
#include "lfs/push_guard.hpp"
#include "network/push_refspec.hpp"
#include "network/push_walk.hpp"
#include "network/submodules_pushed.hpp"

namespace morvik::network {
namespace {

// The direct targets of the references matching the glob; references without one are skipped.
Result<std::vector<git_oid>> collect_ref_targets(git_repository* repo, const char* glob) {
    git_reference_iterator* raw = nullptr;
    if (int rc = git_reference_iterator_glob_new(&raw, repo, glob); rc < 0)
        return fail(git::take_git_error(rc).text());
    // The handle takes the iterator before the loop, so that each return inside it frees the
    // iterator.
    git::ReferenceIterator refs{raw};
    std::vector<git_oid> targets;
    for (;;) {
        git_reference* next = nullptr;
        int rc = git_reference_next(&next, refs.get());
        if (rc == GIT_ITEROVER) return targets;
        if (rc < 0) return fail(git::take_git_error(rc).text());
        git::Reference ref{next};
        // A symbolic reference such as refs/remotes/origin/HEAD has no target of its own. The id
        // is copied because the pointer belongs to the reference, which is freed at the end of
        // this turn.
        if (const git_oid* target = git_reference_target(ref.get())) targets.push_back(*target);
    }
}

// A missing reference, a failed lookup and a symbolic reference all answer nullopt;
// push_branch_approved takes that as a branch not yet published.
std::optional<git_oid> reference_target(git_repository* repo, const std::string& name) {
    git_reference* raw = nullptr;
    if (git_reference_lookup(&raw, repo, name.c_str()) < 0) {
        // Absence is an expected answer here, so its text is removed before a later failure could
        // pick it up.
        git_error_clear();
        return std::nullopt;
    }
    git::Reference ref{raw};
    const git_oid* target = git_reference_target(ref.get());
    return target ? std::optional{*target} : std::nullopt;
}

// Counts what the walk yields without keeping it. With history A-B-C, tip C and A known, the
// answer is 2; with tip A it is 0.
Result<std::uint64_t> count_to_push(git_repository* repo, const git_oid& tip,
                                    const std::vector<git_oid>& known) {
    auto walk = walk_commits_to_push(repo, tip, known);
    if (!walk) return fail(walk.error());
    std::uint64_t count = 0;
    git_oid next;
    while (git_revwalk_next(&next, walk->get()) == 0) ++count;
    git_error_clear();
    return count;
}

// In a repository whose attributes route files to LFS: no file the push changes may be locked by
// someone else, and its LFS objects go to the LFS server first.
Result<std::optional<std::string>> lfs_push_commands(git_repository* repo, const std::string& remote,
                                                     const std::string& reference, const std::string& name,
                                                     const git_oid& commit, const RemoteAccess& access) {
    // An empty optional means there is no LFS step to report, either because no attribute asks for
    // it or because the check answered false. A filled one holds the command line to show the
    // user; nothing here runs it.
    if (!lfs::attributes_contain(repo, commit, lfs::uses_lfs_filter)) return std::nullopt;
    auto uploaded = lfs::check_push_locks(repo, remote, reference, commit, lfs_ssh_context(access),
                                          lfs::LfsProgressForwarder{});
    if (!uploaded) return fail(uploaded.error());
    if (!*uploaded) return std::nullopt;
    return network_prefix(access.settings) + equiv::git_command_line({"lfs", "push", remote, name});
}

// Only the message is lowercased, so the words must be passed in lower case or they never match.
bool mentions_any(const std::string& message, std::initializer_list<std::string_view> words) {
    const std::string lower = unicode_lower(message);
    for (auto word : words)
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

// The order of the tests decides the wording. A branch without a remote-tracking reference is
// "Published" even with 0 commits, since a new name may point at commits the remote already has.
// With 3 commits on a known origin/main and no upstream asked, the text is "Pushed 3 commits to
// origin/main."
std::string branch_message(const BranchPush& push, const std::string& tracking, bool had_tracking,
                           std::uint64_t count) {
    const std::string commits = equiv::count_noun(count, "commit");
    if (!had_tracking)
        return fmt::format("Published {} to {} as {}: {}.", push.branch, push.remote, push.remote_branch,
                           commits);
    if (count == 0) return fmt::format("Nothing to push: {} already has {}.", tracking, push.branch);
    if (!push.set_upstream) return fmt::format("Pushed {} to {}.", commits, tracking);
    return fmt::format("{} now tracks {}; pushed {}.", push.branch, tracking, commits);
}

// After the remote took the branch: a failure here is told, not answered as the push's.
std::string update_after_push(git_repository* repo, git_reference* local, const BranchPush& push,
                              const std::string& tracking, const git_oid& tip) {
    std::string notes;
    git_reference* moved = nullptr;
    // The 1 lets an existing reference be overwritten: the remote has already taken this tip, so
    // the old position no longer matters. It is written before the upstream is set, so that after
    // a first push there is a remote-tracking branch to follow.
    if (int rc = git_reference_create(&moved, repo, ("refs/remotes/" + tracking).c_str(), &tip, 1, "push");
        rc < 0)
        notes += fmt::format(" The remote-tracking branch {} wasn't moved: {}.", tracking,
                             git::take_git_error(rc).text());
    git::Reference moved_ref{moved};
    // Tried even when the move above failed, so the message can end with both notes.
    if (push.set_upstream)
        if (auto tracked = git::track_remote_branch(local, tracking); !tracked)
            notes += fmt::format(" {} doesn't track {}: {}.", push.branch, tracking, tracked.error().text());
    return notes;
}

}  // namespace

// Runs in three stages: local checks, the LFS step with the push itself, then the local updates.
// An error return belongs to the first two; once an address has taken the branch, the function can
// only answer an outcome, with later trouble added as notes.
Result<equiv::Outcome> push_branch_approved(const std::string& path, const BranchPush& asked,
                                            RemoteAccess& access) {
    auto repo = git::open_repo_at(path);
    if (!repo) return fail(repo.error());
    git_reference* raw = nullptr;
    if (git_branch_lookup(&raw, repo->get(), asked.branch.c_str(), GIT_BRANCH_LOCAL) < 0) {
        git_error_clear();
        return fail(fmt::format("no such branch: {}", asked.branch));
    }
    git::Reference local{raw};
    // A branch reference that is symbolic has no direct target and is answered as missing, which
    // also makes the dereference below valid.
    if (!git_reference_target(local.get())) return fail(fmt::format("no such branch: {}", asked.branch));
    const git_oid tip = *git_reference_target(local.get());
    // Compared as full ids, so an abbreviated approval would not match. Without an expected id,
    // the branch is pushed wherever it stands.
    if (asked.expected && git::oid_text(tip) != *asked.expected)
        return fail(fmt::format("{} moved since this push was approved. Nothing was pushed.", asked.branch));
    auto remote_branch = git::check_ref_name(git::RefKind::Branch, asked.remote_branch);
    if (!remote_branch) return fail(remote_branch.error());
    // From here on the copy is used, so the tracking name, the refspec, the messages and the shown
    // command all carry the checked remote branch name.
    BranchPush push = asked;
    push.remote_branch = *remote_branch;
    if (auto found = git::configured_remote(repo->get(), push.remote); !found || !*found)
        return fail(fmt::format("no remote named {}", push.remote));
    const std::string tracking = push.remote + "/" + push.remote_branch;
    // Read before the push, because update_after_push sets this reference to the tip. Read
    // afterwards, it would make a first publication look like an ordinary push.
    auto tracking_commit = reference_target(repo->get(), "refs/remotes/" + tracking);
    // With a remote-tracking branch, its commit alone is the baseline. Without one, the
    // remote-tracking references of all remotes are: a new branch two commits ahead of origin/main
    // then counts 2 commits, not its whole history.
    Result<std::vector<git_oid>> known = tracking_commit
                                             ? Result<std::vector<git_oid>>{std::vector{*tracking_commit}}
                                             : collect_ref_targets(repo->get(), "refs/remotes/*");
    if (!known) return fail(known.error());
    auto count = count_to_push(repo->get(), tip, *known);
    if (!count) return fail(count.error());
    if (auto checked = check_submodules_pushed(repo->get(), tip, *known); !checked)
        return fail(checked.error());
    // Last of the preparations because it may upload LFS objects, which a later failed check would
    // not take back.
    auto lfs_line =
        lfs_push_commands(repo->get(), push.remote, "refs/heads/" + push.branch, push.branch, tip, access);
    if (!lfs_line) return fail(lfs_line.error());

    // The refspec has no leading "+", so the push is not forced. Local "topic" to remote "review"
    // gives refs/heads/topic:refs/heads/review.
    auto pushed =
        push_refspec(repo->get(), push.remote,
                     fmt::format("refs/heads/{}:refs/heads/{}", push.branch, push.remote_branch), access);
    // Failure is told in three layers: an error here means the push could not be carried through,
    // `failure` below is libgit2's own error, and `status` is the server's refusal of this
    // reference.
    if (!pushed) return fail(pushed.error());
    if (pushed->failure) {
        // Both texts mean the remote branch is not an ancestor of ours: "non-fastforward" when its
        // commit is known here, "not present locally" when it was never fetched and cannot be
        // compared.
        if (mentions_any(pushed->failure->message, {"non-fastforward", "not present locally"}))
            return fail(fmt::format("{} refused: {} has commits {} doesn't — pull first. Nothing was pushed.",
                                    push.remote, tracking, push.branch));
        return fail(fmt::format("push failed: {}", pushed->failure->message));
    }
    if (pushed->status)
        return fail(fmt::format("{} refused {}: {}. Nothing was pushed.", push.remote, push.remote_branch,
                                *pushed->status));
    // One address that took the push is enough for git to move the remote-tracking branch.
    std::string notes =
        refused_addresses_note(*pushed) + update_after_push(repo->get(), local.get(), push, tracking, tip);

    equiv::Outcome outcome{branch_message(push, tracking, tracking_commit.has_value(), *count) + notes, {}};
    if (*lfs_line) outcome.commands.push_back(**lfs_line);
    // When nothing was new, no LFS step ran and no upstream was asked for, the message says there
    // was nothing to push, so no push command is listed. An LFS line or an upstream request keeps
    // the command.
    if (tracking_commit && *count == 0 && !*lfs_line && !push.set_upstream) return outcome;
    std::vector<std::string> arguments{"push"};
    if (push.set_upstream) arguments.push_back("-u");
    arguments.push_back(push.remote);
    // The short form is enough when both names agree; otherwise the argument is local:remote, such
    // as topic:review.
    arguments.push_back(push.remote_branch == push.branch ? push.branch
                                                          : push.branch + ":" + push.remote_branch);
    outcome.commands.push_back(network_prefix(access.settings) + equiv::git_command_line(arguments));
    return outcome;
}

// Keeps two views of the tag: the reference is what gets pushed, while the commit behind it serves
// the submodule and LFS checks and the answer.
Result<TagPushed> push_tag_checked(const std::string& path, const std::string& tag, const std::string& remote,
                                   RemoteAccess& access) {
    auto repo = git::open_repo_at(path);
    if (!repo) return fail(repo.error());
    const std::string reference = "refs/tags/" + tag;
    git_object* raw = nullptr;
    // The full name keeps a branch or an abbreviated id spelled like the tag from being found
    // instead.
    if (git_revparse_single(&raw, repo->get(), reference.c_str()) < 0) {
        git_error_clear();
        return fail(fmt::format("no such tag: {}", tag));
    }
    git::Object named{raw};
    git_object* peeled_raw = nullptr;
    // Peeling follows an annotated tag to its commit. A tag on a tree or a blob has none and gets
    // the same answer as a missing tag.
    if (git_object_peel(&peeled_raw, named.get(), GIT_OBJECT_COMMIT) < 0) {
        git_error_clear();
        return fail(fmt::format("no such tag: {}", tag));
    }
    git::Object peeled{peeled_raw};
    const git_oid commit = *git_object_id(peeled.get());
    // Only this remote's references count as known, unlike a first branch push. If nothing was
    // fetched from it, the list is empty, which is not an error.
    auto known = collect_ref_targets(repo->get(), ("refs/remotes/" + remote + "/*").c_str());
    if (!known) return fail(known.error());
    if (auto checked = check_submodules_pushed(repo->get(), commit, *known); !checked)
        return fail(checked.error());
    auto lfs_line = lfs_push_commands(repo->get(), remote, reference, tag, commit, access);
    if (!lfs_line) return fail(lfs_line.error());

    // Pushing the reference by name, not the peeled commit, keeps an annotated tag's own object.
    // With no "+", an existing tag on the remote is not forced over.
    auto pushed = push_refspec(repo->get(), remote, reference + ":" + reference, access);
    if (!pushed) return fail(pushed.error());
    if (pushed->failure) {
        // libgit2 tests a remote tag object it has here as a commit and fails on it: the remote's
        // tag is another one.
        if (mentions_any(pushed->failure->message, {"non-fastforward", "already exists",
                                                    "not present locally", "object is no commit object"}))
            return fail(fmt::format(
                "{} refused tag {}: it has a tag of that name on another commit. Nothing was pushed.", remote,
                tag));
        return fail(fmt::format("push failed: {}", pushed->failure->message));
    }
    if (pushed->status)
        return fail(fmt::format("{} refused tag {}: {}. Nothing was pushed.", remote, tag, *pushed->status));
    TagPushed result{
        {fmt::format("Pushed tag {} to {}.{}", tag, remote, refused_addresses_note(*pushed)), {}},
        git::oid_text(commit)};
    if (*lfs_line) result.outcome.commands.push_back(**lfs_line);
    // Added after the LFS line, so the commands read in the order the steps happened.
    result.outcome.commands.push_back(network_prefix(access.settings) +
                                      equiv::git_command_line({"push", remote, "tag", tag}));
    return result;
}

// Works on a copy with the expected id removed, so even a value the caller filled in is ignored
// and the branch goes out at its current tip.
Result<equiv::Outcome> push_branch(const std::string& path, const BranchPush& push, RemoteAccess& access) {
    BranchPush unapproved = push;
    unapproved.expected.reset();
    return push_branch_approved(path, unapproved, access);
}

Result<TagPushed> push_align_tag(const std::string& path, const std::string& tag, RemoteAccess& access) {
    return push_tag_checked(path, tag, "origin", access);
}

}  // namespace morvik::network
