// Restoring kept references, by kind.
#include "git/kept/kept_restore.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/unicode_text.hpp"
#include "equiv/git_command_line.hpp"
#include "git/base/commit_texts.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/lookup_commit.hpp"
#include "git/base/oid_text.hpp"
#include "git/base/read_head.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/file_safety/replaced_files.hpp"
#include "git/file_safety/repo_checks.hpp"
#include "git/file_safety/submodules_in_the_way.hpp"
#include "git/kept/kept_links.hpp"
#include "git/kept/kept_list.hpp"
#include "git/kept/kept_refs.hpp"
#include "git/opening/open_repo.hpp"
#include "git/work_tree/worktree_branches.hpp"

namespace morvik::git {
namespace {

// git's name for the empty tree, which every git knows without storing it.
constexpr const char* empty_tree_id = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";

// What each kind of restore needs, gathered by restore_kept_ref. The references and pointers are
// borrowed from that call's arguments and locals, so a Restoring must not outlive it.
struct Restoring {
    const std::string& path;
    git_repository* repo;
    const std::string& refname;
    git_commit* kept;
    std::string short_id;
    std::string summary;
};

// Count and verb go together, so the refusal reads "1 file is uncommitted" or "3 files are
// uncommitted".
std::string uncommitted_text(std::size_t count) {
    return count == 1 ? "1 file is" : fmt::format("{} files are", count);
}

Result<Tree> tree_of(git_commit* commit) {
    git_tree* raw = nullptr;
    if (int rc = git_commit_tree(&raw, commit); rc < 0) return fail(take_git_error(rc).text());
    return Tree{raw};
}

// The kept commit's changes against its parent; a kept commit of a repository that had no
// commits yet has no parent and holds everything.
Result<Diff> kept_changes(git_repository* repo, git_commit* kept) {
    // Stays null for a kept commit without a parent; libgit2 takes a null old tree as an empty
    // one, so every file then comes out as added.
    Tree before;
    if (git_commit_parentcount(kept) > 0) {
        git_commit* raw_parent = nullptr;
        if (int rc = git_commit_parent(&raw_parent, kept, 0); rc < 0) return fail(take_git_error(rc).text());
        Commit parent{raw_parent};
        auto tree = tree_of(parent.get());
        if (!tree) return fail(tree.error());
        before = std::move(*tree);
    }
    auto after = tree_of(kept);
    if (!after) return fail(after.error());
    git_diff_options options;
    git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
    // Puts the contents of binary files into the diff. Without them git_apply would have nothing
    // to write for a changed image, say.
    options.flags = GIT_DIFF_SHOW_BINARY;
    git_diff* raw = nullptr;
    if (int rc = git_diff_tree_to_tree(&raw, repo, before.get(), after->get(), &options); rc < 0)
        return fail(take_git_error(rc).text());
    return Diff{raw};
}

std::string does_not_fit(const std::string& reason) {
    return fmt::format(
        "the kept work doesn't fit what is checked out now ({}). Nothing was changed; it is still kept.",
        reason);
}

// The regular files the kept diff changes in place.
std::vector<std::string> files_rewritten(git_diff* diff) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < git_diff_num_deltas(diff); ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff, i);
        // Links and submodule entries have other modes, so they are not counted as regular.
        const auto regular = [](std::uint32_t mode) {
            return mode == GIT_FILEMODE_BLOB || mode == GIT_FILEMODE_BLOB_EXECUTABLE;
        };
        // Both sides must be regular: a link that becomes a file, or the reverse, belongs to the
        // link steps. A change of the executable bit alone still counts, as both blob modes pass.
        if (delta->status == GIT_DELTA_MODIFIED && regular(delta->old_file.mode) &&
            regular(delta->new_file.mode))
            paths.emplace_back(delta->old_file.path);
    }
    return paths;
}

// git_apply writes a new file over whatever is at its path, an ignored file included, where git
// apply refuses: the place of every file the kept work adds must be free, or freed by the diff.
Status check_new_files_free(const std::filesystem::path& work, git_diff* diff) {
    for (std::size_t i = 0; i < git_diff_num_deltas(diff); ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff, i);
        // Added links are left to check_links_fit, which looks at their places itself.
        if (delta->status != GIT_DELTA_ADDED || delta->new_file.mode == GIT_FILEMODE_LINK) continue;
        std::error_code ignored;
        // symlink_status looks at the link and not its target, so even a dangling link counts as
        // something in the way. A taken place may still be fine: when the kept work deletes "a/b"
        // and adds a file "a", the folder "a" is there now, but the diff empties it.
        if (std::filesystem::exists(std::filesystem::symlink_status(work / delta->new_file.path, ignored)) &&
            !is_cleared_by_diff(diff, delta->new_file.path))
            return fail(fmt::format("{}: already exists in working directory", delta->new_file.path));
    }
    return {};
}

// The kept diff applied to the work tree; its links are put back as links (git_apply would
// write through them), around git_apply of everything else.
Status apply_kept_changes(git_repository* repo, const std::filesystem::path& work, git_diff* diff) {
    // Both checks only read, and they come before the dry run because git_apply skips link deltas
    // and would write over a file in the way, so it would report neither.
    if (auto fits = check_links_fit(repo, work, diff); !fits) return fail(does_not_fit(fits.error()));
    if (auto free = check_new_files_free(work, diff); !free) return fail(does_not_fit(free.error()));
    git_apply_options options;
    git_apply_options_init(&options, GIT_APPLY_OPTIONS_VERSION);
    // The same callback serves the dry run and the real run, so both leave out the same deltas.
    options.delta_cb = skip_link_delta;
    // A diff that does not fit is told before anything changes, links and copies included.
    options.flags = GIT_APPLY_CHECK;
    // Only the work tree is the target, so the index stays as it is and the restored changes come
    // back unstaged.
    if (int rc = git_apply(repo, diff, GIT_APPLY_LOCATION_WORKDIR, &options); rc < 0)
        return fail(does_not_fit(take_git_error(rc).text()));
    options.flags = 0;
    // The work tree changes from here on; a new check that can refuse belongs above this line.
    if (auto replaced = replace_with_copies(work, files_rewritten(diff)); !replaced) return replaced;
    if (auto cleared = clear_old_links(work, diff); !cleared) return cleared;
    if (int rc = git_apply(repo, diff, GIT_APPLY_LOCATION_WORKDIR, &options); rc < 0) {
        // The reason is taken before the links go back, since libgit2 calls made on the way could
        // replace its last error.
        const std::string reason = take_git_error(rc).text();
        put_old_links_back(repo, work, diff);
        return fail(does_not_fit(reason));
    }
    // Comes last because git_apply skipped each delta with a link on either side: files that take
    // a link's place are still to be written, as well as the links.
    return write_new_links(repo, work, diff);
}

// Applies the kept commit's changes as a patch to whatever is checked out now, so HEAD need not be
// the commit the work was kept on. The work tree must be clean first, untracked files included.
// The kept reference is not deleted afterwards, whether or not the restore succeeds.
Result<equiv::Outcome> restore_work(const Restoring& r) {
    auto work = require_work_tree(r.repo);
    if (!work) return fail(work.error());
    auto changed = changed_paths(r.repo, Untracked::Included);
    if (!changed) return fail(changed.error());
    if (!changed->empty())
        return fail(
            fmt::format("{} uncommitted: commit, stash or discard first, so the kept work doesn't mix "
                        "with it. Nothing was changed.",
                        uncommitted_text(changed->size())));
    // libgit2's apply takes the index's lock, though only the work tree changes: a lock file
    // left there is named, not blamed on the kept work.
    if (auto free = require_no_lock_files(r.repo, {.index = true}); !free) return fail(free.error());
    auto diff = kept_changes(r.repo, r.kept);
    if (!diff) return fail(diff.error());
    // Counts deltas, and no rename detection is run on the diff: a renamed file counts as 2, one
    // deletion and one addition.
    const std::size_t files = git_diff_num_deltas(diff->get());
    if (auto applied = apply_kept_changes(r.repo, *work, diff->get()); !applied) return fail(applied.error());
    // For the command shown to the user: "^" names the kept commit's parent, and a kept commit
    // without one is compared with the empty tree, as in kept_changes.
    const std::string before = git_commit_parentcount(r.kept) > 0 ? r.refname + "^" : empty_tree_id;
    return equiv::Outcome{fmt::format("Restored the uncommitted work kept as {}: {} back, unstaged.",
                                      r.refname, files == 1 ? "1 file" : fmt::format("{} files", files)),
                          {equiv::git_command_line({"diff", "--binary", before, r.refname}) + " | " +
                           equiv::git_command_line({"apply"})}};
}

// The stash list is the reflog of refs/stash, so pointing that reference at the kept commit with a
// log entry adds it on top: it becomes stash@{0} and the older entries each move down by one.
Result<equiv::Outcome> restore_stash(const Restoring& r) {
    if (auto free = require_no_lock_files(r.repo, {.refs = {"refs/stash"}}); !free) return fail(free.error());
    // libgit2 does not start a log for refs/stash by itself, and without a log entry the stash
    // would not be listed. This must come before the reference is written.
    if (int rc = git_reference_ensure_log(r.repo, "refs/stash"); rc < 0)
        return fail(take_git_error(rc).text());
    // Becomes the reflog message, which is the text a stash list shows; the commit message's
    // trailing newline has no place there.
    const std::string message = trim(text_or_empty(git_commit_message(r.kept)));
    git_reference* raw = nullptr;
    // The 1 forces the write, as refs/stash exists already whenever there is another stash.
    if (int rc = git_reference_create(&raw, r.repo, "refs/stash", git_commit_id(r.kept), 1, message.c_str());
        rc < 0)
        return fail(take_git_error(rc).text());
    Reference stash{raw};
    return equiv::Outcome{
        fmt::format("Put the stash back as stash@{{0}} ({}).", r.summary),
        {equiv::git_command_line({"stash", "store", "-m", message, oid_text(*git_commit_id(r.kept))})}};
}

// `name` serves only the message. The check is for the work tree as a whole, so callers ask it
// only when the restore will write files.
Status require_no_uncommitted(git_repository* repo, const std::string& name) {
    auto changed = changed_paths(repo, Untracked::Included);
    if (!changed) return fail(changed.error());
    if (!changed->empty())
        return fail(
            fmt::format("{} is checked out with uncommitted changes: commit, stash or discard them first. "
                        "Nothing was changed.",
                        name));
    return {};
}

// Writes the kept commit's files over the clean work tree and the index, then points `ref`
// (the branch, or HEAD itself for a detached HEAD) at it.
Status check_out_kept(const Restoring& r, const std::string& ref) {
    // The files go first and the reference after them. A checkout that is refused thus leaves the
    // reference where it was, and libgit2 compares the work files with HEAD's tree, which must
    // still be the old one while it runs.
    git_tree* raw_tree = nullptr;
    if (int rc = git_commit_tree(&raw_tree, r.kept); rc < 0) return fail(take_git_error(rc).text());
    Tree tree{raw_tree};
    // Declared outside the block below so that it lives until the function returns, past the
    // checkout and the move of the reference.
    std::optional<SubmodulesAside> submodules;  // a submodule's folder stays where git leaves it
    if (const char* work = git_repository_workdir(r.repo)) {
        auto aside =
            SubmodulesAside::set_aside(r.repo, work, tree.get(), "the restore", CheckoutWrites::Safely);
        if (!aside) return fail(aside.error());
        submodules.emplace(std::move(*aside));
    }
    git_checkout_options options;
    git_checkout_options_init(&options, GIT_CHECKOUT_OPTIONS_VERSION);
    // Safe mode refuses to overwrite a file that differs from HEAD's version, which covers a
    // change made after the callers' check for uncommitted work.
    options.checkout_strategy = GIT_CHECKOUT_SAFE;
    // Attached to the options, so it has to stay in scope until the checkout has run.
    ReplacedFiles replaced{r.repo};
    replaced.attach(options);
    if (int rc = git_checkout_tree(r.repo, reinterpret_cast<git_object*>(r.kept), &options); rc < 0)
        return fail(take_git_error(rc).text());
    git_reference* raw = nullptr;
    // Forced, as the reference exists. Given "HEAD", this writes the commit id into HEAD itself,
    // which leaves it detached; given the checked-out branch, HEAD goes on naming the branch and
    // follows it.
    if (int rc = git_reference_create(&raw, r.repo, ref.c_str(), git_commit_id(r.kept), 1,
                                      put_back_reflog_message);
        rc < 0)
        return fail(take_git_error(rc).text());
    Reference moved{raw};
    return {};
}

// Keeps the present tip before a restore moves it, and refuses when there is none to keep. Without
// a branch it is HEAD's commit that is kept: if HEAD is on main at that moment, the backup goes
// under "main", not "HEAD".
Result<KeptNote> keep_tip_first(const std::string& path, const std::optional<std::string>& branch,
                                const std::string& name) {
    auto backup = keep_agent_backup(path, branch);
    if (!backup) return fail(backup.error());
    if (!*backup) return fail(fmt::format("{} has no commit to keep first. Nothing was changed.", name));
    return **backup;
}

// The commands come in the order of the steps: first the one that keeps the old tip, then the one
// that moves.
equiv::Outcome put_back(const Restoring& r, const std::string& name, const std::string& piece,
                        const KeptNote& backup, std::string command) {
    return equiv::Outcome{fmt::format("Put {} back at {} ({}), {}. Where it was is kept as {}.", name,
                                      r.short_id, r.summary, piece, backup.refname),
                          {backup.command, std::move(command)}};
}

// A detached HEAD's backup goes back as a detached HEAD, with the checks a checked-out branch gets.
Result<equiv::Outcome> restore_detached_head(const Restoring& r) {
    if (auto work = require_work_tree(r.repo); !work) return fail(work.error());
    auto head = read_head(r.repo);
    // Being at the right commit is not enough: with a branch checked out at that same commit, the
    // restore goes on and detaches HEAD.
    if (head && !head->branch && git_oid_equal(git_commit_id(head->commit.get()), git_commit_id(r.kept)))
        return equiv::Outcome{fmt::format("HEAD is at {} already.", r.short_id), {}};
    if (auto clean = require_no_uncommitted(r.repo, "HEAD"); !clean) return fail(clean.error());
    // The checkout writes the index and the move writes HEAD, so both locks must be free.
    if (auto free = require_no_lock_files(r.repo, {.index = true, .head = true}); !free)
        return fail(free.error());
    // Comes after the refusals above, so a restore they turn down adds no backup.
    auto backup = keep_tip_first(r.path, std::nullopt, "HEAD");
    if (!backup) return fail(backup.error());
    if (auto moved = check_out_kept(r, "HEAD"); !moved) return fail(moved.error());
    return put_back(r, "HEAD", "detached, and the working tree with it", *backup,
                    equiv::git_command_line({"checkout", "--detach", r.short_id}));
}

// Three cases: a branch that is gone is made again, one that is checked out moves together with
// the work files, and any other has only its reference moved.
Result<equiv::Outcome> restore_branch(const Restoring& r, const std::string& branch) {
    git_reference* raw = nullptr;
    if (int rc = git_branch_lookup(&raw, r.repo, branch.c_str(), GIT_BRANCH_LOCAL); rc < 0) {
        // The error is dropped, since a deleted branch is an ordinary reason to restore a backup.
        // No tip is kept in this case, as there is none to lose.
        take_git_error(rc);
        if (auto free = require_no_lock_files(r.repo, {.refs = {"refs/heads/" + branch}}); !free)
            return fail(free.error());
        git_reference* made = nullptr;
        // The 0 means no force: should the branch exist after all, the creation fails and its tip
        // stays.
        if (int created = git_branch_create(&made, r.repo, branch.c_str(), r.kept, 0); created < 0)
            return fail(take_git_error(created).text());
        Reference branch_ref{made};
        return equiv::Outcome{fmt::format("Made {} again, at {} ({}).", branch, r.short_id, r.summary),
                              {equiv::git_command_line({"branch", branch, r.short_id})}};
    }
    Reference existing{raw};
    const git_oid* tip = git_reference_target(existing.get());
    // A branch that is a symbolic reference has no target of its own, so `tip` is null; it passes
    // here and is refused by keep_tip_first, which finds no commit.
    if (tip && git_oid_equal(tip, git_commit_id(r.kept)))
        return equiv::Outcome{fmt::format("{} is at {} already.", branch, r.short_id), {}};
    auto work = require_work_tree(r.repo);
    if (!work) return fail(work.error());
    // Moving a branch that another worktree has checked out would leave that worktree's files and
    // index at the old commit, looking like uncommitted changes.
    const auto elsewhere = git::branches_in_other_worktrees(work->string());
    if (auto found = elsewhere.find(branch); found != elsewhere.end())
        return fail(
            fmt::format("{} is checked out in another worktree, {}: put it back there. Nothing was changed.",
                        branch, found->second));
    auto head = read_head(r.repo);
    // False for a detached HEAD, whose branch is empty, and for a repository without commits.
    const bool checked_out = head && head->branch == branch;
    if (checked_out)
        if (auto clean = require_no_uncommitted(r.repo, branch); !clean) return fail(clean.error());
    // The branch's own lock matters in both cases; those of the index and HEAD only when files are
    // checked out too.
    LockFiles locks{.refs = {"refs/heads/" + branch}};
    if (checked_out) locks.index = locks.head = true;
    if (auto free = require_no_lock_files(r.repo, locks); !free) return fail(free.error());
    // Keeping the tip also prunes this branch's backups older than 30 days, which may include the
    // one being restored. The restore goes on regardless, because `r` holds the commit itself and
    // no longer needs the reference.
    auto backup = keep_tip_first(r.path, branch, branch);
    if (!backup) return fail(backup.error());
    if (checked_out) {
        if (auto moved = check_out_kept(r, "refs/heads/" + branch); !moved) return fail(moved.error());
        return put_back(r, branch, "and the working tree with it", *backup,
                        equiv::git_command_line({"reset", "--hard", r.short_id}));
    }
    git_reference* moved = nullptr;
    // Forced, to move the existing branch. HEAD is not on it, so the work tree and the index stay
    // as they are.
    if (int rc = git_reference_create(&moved, r.repo, ("refs/heads/" + branch).c_str(), git_commit_id(r.kept),
                                      1, put_back_reflog_message);
        rc < 0)
        return fail(take_git_error(rc).text());
    Reference moved_ref{moved};
    return put_back(r, branch, "without checking it out", *backup,
                    equiv::git_command_line({"branch", "-f", branch, r.short_id}));
}

}  // namespace

Result<equiv::Outcome> restore_kept_ref(const std::string& path, const std::string& refname) {
    // The name is looked up in the list and never opened directly, so only a reference that
    // list_kept recognises can be restored; a name such as "refs/heads/main" ends as "nothing
    // kept".
    auto listed = list_kept(path);
    if (!listed) return fail(listed.error());
    auto found =
        std::find_if(listed->begin(), listed->end(), [&](const KeptRef& k) { return k.refname == refname; });
    if (found == listed->end()) return fail(fmt::format("nothing kept as {}", refname));
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    git_oid id;
    if (int rc = git_oid_fromstr(&id, found->id.c_str()); rc < 0) return fail(take_git_error(rc).text());
    auto kept = lookup_commit(repo->get(), id);
    if (!kept) return fail(kept.error());
    // `repo` and `kept` own what this points to and live until the end of the function, past each
    // restore below.
    const Restoring r{path, repo->get(), refname, kept->get(), short_id_of(found->id), found->summary};
    switch (found->kind) {
        case KeptKind::Work:
            return restore_work(r);
        case KeptKind::Stash:
            return restore_stash(r);
        case KeptKind::Branch:
            break;
    }
    // classify_kept_name gives each branch backup a branch, so the empty fallback is not expected.
    // The name "HEAD" marks a backup made while HEAD was detached, which has no branch to go back
    // to.
    const std::string branch = found->branch.value_or("");
    if (branch == "HEAD") return restore_detached_head(r);
    return restore_branch(r, branch);
}

}  // namespace morvik::git
