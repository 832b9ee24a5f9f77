// Cherry-pick and revert through libgit2's in-memory operations; no operation state is ever written.
#include "git/changes/pick_commit.hpp"

#include <fmt/format.h>

#include "core/unicode_text.hpp"
#include "equiv/git_command_line.hpp"
#include "git/base/commit_texts.hpp"
#include "git/base/conflict_paths.hpp"
#include "git/base/git_error.hpp"
#include "git/base/oid_text.hpp"
#include "git/base/read_head.hpp"
#include "git/base/resolve_commit_id.hpp"
#include "git/changes/merge_options.hpp"
#include "git/file_safety/checkout_tree_safely.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/file_safety/repo_checks.hpp"
#include "git/filters/filter_session.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

using InMemory = int (*)(git_index**, git_repository*, git_commit*, git_commit*, unsigned int,
                         const git_merge_options*);

// What tells the two operations apart.
struct PickKind {
    // Fills the refusal of merge commits, as in "picking one needs choosing which parent".
    const char* verb;
    // Used in the conflict refusal, handed to the checkout, and written as the reflog message when
    // HEAD's branch moves.
    const char* label;
    // libgit2's two functions share this signature, so one path can run either.
    InMemory in_memory;
};

const PickKind cherry_pick_kind{"picking", "the cherry-pick", git_cherrypick_commit};
const PickKind revert_kind{"reverting", "the revert", git_revert_commit};

// What the answer names: the chosen commit, where it went and the new commit.
struct PickDone {
    // The 7-character ids go into the sentence shown; the 12-character one goes into the
    // equivalent command line.
    std::string chosen_id7;
    std::string chosen_summary;
    std::string place;  // HEAD's branch, or "HEAD" when detached
    std::string new_id7;
    std::string chosen_id12;
    std::string name;  // the trimmed identity, for the command line
    std::string email;
};

// Points HEAD at the new commit: directly when detached, otherwise by moving the branch it names
// so that HEAD stays attached.
Status move_head(git_repository* repo, const git_oid& id, const std::string& label) {
    if (git_repository_head_detached(repo) == 1) {
        if (int rc = git_repository_set_head_detached(repo, &id); rc < 0)
            return fail(take_git_error(rc).message);
        return {};
    }
    // An error code from the detached test also falls through to here, so its message is dropped
    // before the calls below can report their own.
    git_error_clear();
    git_reference* raw_head = nullptr;
    if (int rc = git_repository_head(&raw_head, repo); rc < 0) return fail(take_git_error(rc).message);
    Reference head{raw_head};
    git_reference* raw_branch = nullptr;
    if (int rc = git_reference_resolve(&raw_branch, head.get()); rc < 0)
        return fail(take_git_error(rc).message);
    Reference branch{raw_branch};
    git_reference* raw_moved = nullptr;
    // Writes a new reference instead of changing `branch` in place, so the result is a third
    // handle to free. The call can fail if the branch was changed since it was read.
    if (int rc = git_reference_set_target(&raw_moved, branch.get(), &id, label.c_str()); rc < 0)
        return fail(take_git_error(rc).message);
    Reference moved{raw_moved};
    return {};
}

// Follows git's own wording, with the full id: reverting "Fix typo" gives the subject Revert "Fix
// typo", a blank line, then the sentence naming the commit.
std::string revert_message(git_commit* reverted) {
    return fmt::format("Revert \"{}\"\n\nThis reverts commit {}.\n", commit_summary_text(reverted),
                       oid_text(*git_commit_id(reverted)));
}

// The chosen commit against HEAD's in memory, then committed: a pick keeps the chosen commit's
// author and message, a revert is the caller's own with its own message.
Result<PickDone> pick_or_revert(const std::string& path, const std::string& id,
                                const std::string& author_name, const std::string& author_email,
                                const PickKind& kind) {
    FilterSession filters;  // one process per long-running filter for the whole operation
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    // Runs the checks that depend on the request before locks are looked at or anything is merged.
    auto start = prepare_pick(repo->get(), id, author_name, author_email, kind.verb);
    if (!start) return fail(start.error());
    auto head = read_head(repo->get());
    if (!head) return fail(head.error());
    // The index and the current branch are both written at the end, so a lock on either is refused
    // now, before the work files are touched.
    LockFiles locks{.index = true};
    if (auto free = require_no_lock_files(repo->get(), add_current_branch(repo->get(), locks)); !free)
        return fail(free.error());
    git_index* raw = nullptr;
    const git_merge_options options = merge_options(repo->get());
    // The 0 is the mainline parent, meaning none is chosen. That suits commits with at most one
    // parent, the only ones prepare_pick lets through.
    if (int rc = kind.in_memory(&raw, repo->get(), start->chosen.get(), head->commit.get(), 0, &options);
        rc < 0)
        return fail(take_git_error(rc).message);
    Index index{raw};
    git_commit* chosen = start->chosen.get();
    // The kinds are told apart by address, so `kind` has to be one of the two constants above and
    // not a copy.
    const bool picking = &kind == &cherry_pick_kind;
    // The author and committer are borrowed from `start`, which has to outlive `picked`. For a
    // pick the author comes from the chosen commit, while the committer is the caller in both
    // cases.
    const PickedCommit picked{
        picking ? git_commit_author(chosen) : start->signature.get(), start->signature.get(),
        picking ? text_or_empty(git_commit_message(chosen)) : revert_message(chosen), kind.label};
    auto made = apply_picked_index(repo->get(), index.get(), picked);
    if (!made) return fail(made.error());
    const git_oid& chosen_id = *git_commit_id(chosen);
    // `head` was read before the commit was made, but the branch name still holds, since moving
    // the branch does not change which one HEAD names.
    return PickDone{oid_text(chosen_id).substr(0, 7), commit_summary_text(chosen),
                    head->branch.value_or("HEAD"),    oid_text(*made).substr(0, 7),
                    id_prefix12(chosen_id),           start->signature->name,
                    start->signature->email};
}

}  // namespace

// The checks run from repository to identity to commit, and the first failure is the one reported.
// Nothing is written here, so a refusal needs no undoing.
Result<PickStart> prepare_pick(git_repository* repo, const std::string& id, const std::string& author_name,
                               const std::string& author_email, const std::string& verb) {
    if (auto work = require_work_tree(repo); !work) return fail(work.error());
    if (auto clean = require_clean_state(repo); !clean) return fail(clean.error());
    // Trimmed before the emptiness test, so a name of only spaces counts as missing. The same
    // trimmed values reach the signature and later the command line.
    const std::string name = trim(author_name);
    const std::string email = trim(author_email);
    if (name.empty() || email.empty()) return fail("no commit identity: set a name and email on the profile");
    auto chosen = resolve_commit_id(repo, id);
    if (!chosen) return fail(chosen.error());
    // A merge commit has no single parent to take its changes against. A root commit, with 0
    // parents, passes.
    if (git_commit_parentcount(chosen->get()) >= 2)
        return fail(
            fmt::format("{} is a merge commit: {} one needs choosing which parent to compare with, which "
                        "isn't supported yet",
                        oid_text(*git_commit_id(chosen->get())).substr(0, 7), verb));
    // Stamps the current time, and fails on text a signature cannot hold, such as angle brackets
    // in the name.
    git_signature* raw = nullptr;
    if (int rc = git_signature_now(&raw, name.c_str(), email.c_str()); rc < 0)
        return fail(fmt::format("invalid commit identity: {}", take_git_error(rc).message));
    return PickStart{std::move(*chosen), Signature{raw}};
}

// The order matters: objects are written first, then the files, and HEAD moves last. A failure
// before the final step leaves HEAD on the old commit, with the new objects unreferenced.
Result<git_oid> apply_picked_index(git_repository* repo, git_index* index, const PickedCommit& picked) {
    // Has to precede writing the tree, because libgit2 cannot write one from an index with
    // unmerged entries.
    if (git_index_has_conflicts(index))
        return fail(
            fmt::format("{} would conflict in {}: that needs the conflict picker (merge.md), which isn't "
                        "built yet. Nothing "
                        "changed.",
                        picked.label, join_paths(sorted_conflict_paths(index))));
    auto head = read_head(repo);
    if (!head) return fail(head.error());
    git_oid tree_id;
    // The repository is named explicitly because this index lives in memory and is not tied to
    // one.
    if (int rc = git_index_write_tree_to(&tree_id, index, repo); rc < 0)
        return fail(take_git_error(rc).message);
    // An identical tree would make an empty commit, for instance when picking a change HEAD
    // already contains. Comparing ids is enough, since equal contents hash to the same tree.
    if (git_oid_equal(&tree_id, git_commit_tree_id(head->commit.get())))
        return fail("Nothing to commit: HEAD already has these changes. Nothing changed.");
    git_tree* raw_tree = nullptr;
    if (int rc = git_tree_lookup(&raw_tree, repo, &tree_id); rc < 0) return fail(take_git_error(rc).message);
    Tree tree{raw_tree};
    const git_commit* parents[] = {head->commit.get()};
    git_oid id;
    // The null reference name keeps any branch from moving yet. The null encoding leaves the
    // message as UTF-8, and the 1 is the length of `parents`.
    if (int rc = git_commit_create(&id, repo, nullptr, picked.author, picked.committer, nullptr,
                                   picked.message.c_str(), tree.get(), 1, parents);
        rc < 0)
        return fail(take_git_error(rc).message);
    git_commit* raw_commit = nullptr;
    if (int rc = git_commit_lookup(&raw_commit, repo, &id); rc < 0) return fail(take_git_error(rc).message);
    Commit made{raw_commit};
    // Done while HEAD still names the old commit, so a refused checkout returns without moving the
    // branch.
    if (auto checked_out =
            checkout_tree_safely(repo, reinterpret_cast<const git_object*>(made.get()), picked.label);
        !checked_out)
        return fail(checked_out.error());
    // The last step, which makes the new commit reachable. By now the work files already match it.
    if (auto moved = move_head(repo, id, picked.label); !moved) return fail(moved.error());
    return id;
}

// Turns the result into a sentence and a git command, for example: Cherry-picked 1a2b3c4 "Fix
// typo" onto main as 9f8e7d6. The identity goes into the command because git would otherwise take
// it from its own configuration.
Result<equiv::Outcome> pick_commit(const std::string& path, const std::string& id,
                                   const std::string& author_name, const std::string& author_email) {
    auto done = pick_or_revert(path, id, author_name, author_email, cherry_pick_kind);
    if (!done) return fail(done.error());
    return equiv::Outcome{
        fmt::format("Cherry-picked {} \"{}\" onto {} as {}.", done->chosen_id7, done->chosen_summary,
                    done->place, done->new_id7),
        {equiv::git_command_with_identity(done->name, done->email, {"cherry-pick", done->chosen_id12})}};
}

// The command carries --no-edit because the message is generated here without being offered for
// editing, while plain git revert may open an editor.
Result<equiv::Outcome> revert(const std::string& path, const std::string& id, const std::string& author_name,
                              const std::string& author_email) {
    auto done = pick_or_revert(path, id, author_name, author_email, revert_kind);
    if (!done) return fail(done.error());
    return equiv::Outcome{fmt::format("Reverted {} \"{}\" on {} as {}.", done->chosen_id7,
                                      done->chosen_summary, done->place, done->new_id7),
                          {equiv::git_command_with_identity(done->name, done->email,
                                                            {"revert", "--no-edit", done->chosen_id12})}};
}

}  // namespace morvik::git
