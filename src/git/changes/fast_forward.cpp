// The fast-forward of one branch: the graph tests, the worktree whose files follow the branch,
// and the move of the reference.
#include "git/changes/fast_forward.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/file_safety/checkout_tree_safely.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/file_safety/repo_checks.hpp"
#include "git/opening/open_repo.hpp"
#include "git/opening/worktree_paths.hpp"
#include "git/work_tree/worktree_branches.hpp"

namespace morvik::git {
namespace {

// Reads the commit id a reference holds itself. A missing reference and a symbolic one, for which
// git_reference_target gives null, both fail with an empty message, because fast_forward_branch
// answers either with its own text about the server.
Result<git_oid> direct_target(git_repository* repo, const std::string& name) {
    git_reference* raw = nullptr;
    if (git_reference_lookup(&raw, repo, name.c_str()) < 0) {
        // The caller words this failure itself, so libgit2's stored error is dropped instead of
        // lingering for a later reader.
        git_error_clear();
        return fail(std::string{});
    }
    git::Reference ref{raw};
    const git_oid* target = git_reference_target(ref.get());
    if (!target) return fail(std::string{});
    // Returned as a copy: the pointer belongs to ref, which is released when this function
    // returns.
    return *target;
}

// The test is strict: libgit2 does not count a commit as its own descendant, so two equal ids give
// false. fast_forward_branch compares the ids first for that reason.
Result<bool> descends(git_repository* repo, const git_oid& commit, const git_oid& ancestor) {
    int rc = git_graph_descendant_of(repo, &commit, &ancestor);
    if (rc < 0) return fail(git::take_git_error(rc).text());
    return rc == 1;
}

// Commits `from` has that `to` lacks.
Result<std::uint64_t> commits_ahead(git_repository* repo, const git_oid& from, const git_oid& to) {
    // Both directions are counted in one walk and only the first is returned. Where from has 3
    // commits that to lacks and to has 2 that from lacks, ahead is 3, behind is 2 and the answer
    // is 3; swapping the arguments gives 2.
    std::size_t ahead = 0, behind = 0;
    if (int rc = git_graph_ahead_behind(&ahead, &behind, repo, &from, &to); rc < 0)
        return fail(git::take_git_error(rc).text());
    return ahead;
}

// Either failure names the folder, since the worktree that holds the branch may be another folder
// than the one the pull was asked for.
Result<Repository> open_worktree(const std::string& folder) {
    auto opened = git::open_git_folder(folder);
    if (!opened) return fail(fmt::format("could not open {}: {}", folder, opened.error().message));
    auto repo = git::keep_config_writes_local(std::move(*opened));
    if (!repo) return fail(fmt::format("could not open {}: {}", folder, repo.error()));
    return repo;
}

// The worktree's files to the new commit first, so a refusal leaves the branch where it was.
Status update_worktree(git_repository* repo, const git_oid& target) {
    // Both checks come before the checkout, so a bare repository or an unfinished merge or rebase
    // is refused while the files are still as they were.
    if (auto work_tree = git::require_work_tree(repo); !work_tree) return fail(work_tree.error());
    if (auto clean = git::require_clean_state(repo); !clean) return fail(clean.error());
    git_commit* commit_raw = nullptr;
    if (int rc = git_commit_lookup(&commit_raw, repo, &target); rc < 0)
        return fail(git::take_git_error(rc).text());
    git::Commit commit{commit_raw};
    // A commit can be passed as the object to check out because libgit2 peels it to its tree.
    return git::checkout_tree_safely(repo, reinterpret_cast<const git_object*>(commit.get()), "the pull");
}

// The worktree whose files follow the branch: the folder to open and the folder as shown.
struct WorktreeTarget {
    std::string open_at;
    std::string shown;
};

// A checked-out branch whose worktrees cannot be listed is the repository's own: moving it alone
// would leave its work tree behind the branch.
std::optional<WorktreeTarget> worktree_to_update(git_repository* repo, const std::string& path,
                                                 const std::string& branch, bool is_head) {
    // A worktree found by branch name is opened and shown by the same path. The fallback below
    // opens the caller's path but shows the work tree's own folder, since the two can differ.
    if (auto found = git::worktree_of_branch(path, branch)) return WorktreeTarget{*found, *found};
    // With no worktree found, a branch that is not HEAD has no files to follow it. The bare test
    // also guards the next line, where git_repository_workdir would give null.
    if (!is_head || git_repository_is_bare(repo)) return std::nullopt;
    return WorktreeTarget{path, git::worktree_display_path(git_repository_workdir(repo))};
}

// For main tracking origin/main the result is a merge --ff-only of origin/main when main is HEAD,
// the same with -C and the folder when another worktree holds it, and otherwise update-ref
// refs/heads/main refs/remotes/origin/main. The last form spells out both references because
// update-ref does not expand a short branch name.
std::string move_command(bool is_head, const std::optional<WorktreeTarget>& worktree,
                         const std::string& branch, const std::string& tracking) {
    // Tested before the worktree, which is usually set for HEAD too, so the current branch's
    // command carries no -C.
    if (is_head) return equiv::git_command_line({"merge", "--ff-only", tracking});
    if (worktree) {
        std::string shown = worktree->shown;
        // A path such as C:\work\app is shown as C:/work/app, which git accepts on Windows as
        // well.
        std::replace(shown.begin(), shown.end(), '\\', '/');
        return equiv::git_command_line({"-C", shown, "merge", "--ff-only", tracking});
    }
    return equiv::git_command_line({"update-ref", "refs/heads/" + branch, "refs/remotes/" + tracking});
}

// Every lock the move takes, before its first change: the branch's reference, and the index and
// HEAD of the worktree whose files follow it.
Status require_unlocked(git_repository* repo, const std::string& branch, git_repository* worktree) {
    if (auto free = require_no_lock_files(repo, LockFiles{.refs = {"refs/heads/" + branch}}); !free)
        return free;
    // A null worktree means that only the reference moves. Otherwise the index and HEAD are looked
    // up through the worktree's own handle, because each linked worktree has its own pair.
    if (!worktree) return {};
    return require_no_lock_files(worktree, LockFiles{.index = true, .head = true});
}

}  // namespace

// Works in three stages: read both tips, let the commit graph decide, then check locks, update
// files and move the reference. The stages up to the lock check change neither files nor the
// branch, so an early failure leaves both alone.
Result<std::optional<FastForward>> fast_forward_branch(const std::string& path, const std::string& branch,
                                                       const std::string& tracking) {
    auto repo = git::open_repo_at(path);
    if (!repo) return fail(repo.error());
    git_reference* raw = nullptr;
    if (git_branch_lookup(&raw, repo->get(), branch.c_str(), GIT_BRANCH_LOCAL) < 0) {
        git_error_clear();
        return fail(fmt::format("no such branch: {}", branch));
    }
    git::Reference local{raw};
    // A symbolic branch reference has no id of its own to move, so it gets the same answer as a
    // missing branch.
    if (!git_reference_target(local.get())) return fail(fmt::format("no such branch: {}", branch));
    const git_oid here = *git_reference_target(local.get());
    auto there = direct_target(repo->get(), "refs/remotes/" + tracking);
    if (!there)
        return fail(fmt::format("{} isn't on the server any more. Fetched; nothing else changed.", tracking));

    // Equal tips must be settled here, since descends would answer false both ways and they would
    // be reported as diverged with 0 commits on each side.
    if (git_oid_equal(&here, &*there)) return std::nullopt;
    auto has_everything = descends(repo->get(), here, *there);
    if (!has_everything) return fail(has_everything.error());
    // The local branch is strictly ahead, so it lacks nothing from the server and there is nothing
    // to move.
    if (*has_everything) return std::nullopt;
    // Counted from the old tip, before the move. It serves as the gain in the result and as the
    // "there" number in the diverged message.
    auto count = commits_ahead(repo->get(), *there, here);
    if (!count) return fail(count.error());
    auto forward = descends(repo->get(), *there, here);
    if (!forward) return fail(forward.error());
    // Neither tip contains the other. With 2 local commits and 3 fetched ones the message reads "2
    // here, 3 there".
    if (!*forward) {
        auto ahead = commits_ahead(repo->get(), here, *there);
        if (!ahead) return fail(ahead.error());
        return fail(
            fmt::format("{} and {} have diverged ({} here, {} there): that needs a merge, which isn't built "
                        "yet. Fetched; nothing else changed.",
                        branch, tracking, *ahead, *count));
    }

    const bool is_head = git_branch_is_head(local.get()) == 1;
    auto worktree = worktree_to_update(repo->get(), path, branch, is_head);
    // Stays an empty handle when no worktree follows the branch; the lock check and the file
    // update below both read that as a move of the reference alone.
    Repository worktree_repo;
    if (worktree) {
        auto opened = open_worktree(worktree->open_at);
        if (!opened) return fail(opened.error());
        worktree_repo = std::move(*opened);
    }
    if (auto unlocked = require_unlocked(repo->get(), branch, worktree_repo.get()); !unlocked)
        return fail(unlocked.error());
    if (worktree_repo)
        if (auto updated = update_worktree(worktree_repo.get(), *there); !updated)
            return fail(updated.error());
    git_reference* moved = nullptr;
    // Branch references are shared by all worktrees, so the move through the first handle also
    // reaches the worktree updated above. libgit2 fails the call if the branch no longer holds the
    // id that local was read with.
    if (int rc = git_reference_set_target(&moved, local.get(), &*there, "pull: fast-forward"); rc < 0)
        return fail(git::take_git_error(rc).text());
    git::Reference moved_ref{moved};
    return FastForward{*count, move_command(is_head, worktree, branch, tracking)};
}

}  // namespace morvik::git
