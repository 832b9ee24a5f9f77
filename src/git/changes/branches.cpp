// Creating, deleting and renaming local branches.
#include "git/changes/branches.hpp"

#include <fmt/format.h>

#include "equiv/git_command_line.hpp"
#include "git/base/commit_texts.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "git/changes/branch_section.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/opening/open_repo.hpp"
#include "git/references/branch_lookup.hpp"
#include "git/references/ref_names.hpp"
#include "git/work_tree/worktree_branches.hpp"

namespace morvik::git {
namespace {

// The worktree folder, other than the one at `path`, that has the branch checked out.
std::optional<std::string> other_worktree_on(const std::string& path, const std::string& branch) {
    // The map goes from branch name to worktree folder, so a hit gives the folder to name in the
    // error.
    auto others = git::branches_in_other_worktrees(path);
    auto found = others.find(branch);
    if (found == others.end()) return std::nullopt;
    return found->second;
}

}  // namespace

// Shared by deleting and renaming, since a rename also takes the old reference and its section
// away.
LockFiles branch_deletion_locks(git_reference* branch) {
    LockFiles locks;
    add_deleted_ref(locks, git_reference_name(branch)).config = true;  // its section goes with it
    return locks;
}

Result<std::string> make_branch(const std::string& path, const std::string& name,
                                const std::string& revision) {
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    // The checked name is used from here on, not `name`, so the existence test, the lock and the
    // new reference agree on one spelling.
    auto checked = check_ref_name(RefKind::Branch, name);
    if (!checked) return fail(checked.error());
    if (local_branch_exists(repo->get(), *checked))
        return fail(fmt::format("a branch named {} already exists", *checked));
    auto commit = resolve_revision(repo->get(), revision);
    if (!commit) return fail(commit.error());
    // Only the new reference is written, so no lock on HEAD, the index or the configuration is
    // asked about.
    if (auto free = require_no_lock_files(repo->get(), {.refs = {"refs/heads/" + *checked}}); !free)
        return fail(free.error());
    git_reference* raw = nullptr;
    // The final 0 means no force: if a branch of that name appears after the test above, libgit2
    // refuses instead of moving it.
    if (int rc = git_branch_create(&raw, repo->get(), checked->c_str(), commit->get(), 0); rc < 0)
        return fail(take_git_error(rc).text());
    // Held only so that the handle is freed.
    Reference made{raw};
    return *checked;
}

Result<equiv::Outcome> remove_branch(const std::string& path, const std::string& branch) {
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    auto ref = lookup_branch(repo->get(), branch);
    if (!ref) return fail(ref.error());
    // Deleting the branch HEAD is on would leave HEAD naming a branch that no longer exists.
    if (git_branch_is_head(ref->get()) == 1)
        return fail(fmt::format("{} is checked out here: switch to another branch first", branch));
    // Each worktree has its own HEAD, so the test above says nothing about the others.
    if (auto folder = other_worktree_on(path, branch))
        return fail(fmt::format(
            "{} is checked out in another worktree, {}: remove that worktree, or switch it, first", branch,
            *folder));
    if (auto free = require_no_lock_files(repo->get(), branch_deletion_locks(ref->get())); !free)
        return fail(free.error());
    // Read while the reference still exists, so that the message can say where the branch was. The
    // target is null for a symbolic reference, and the id is then left empty.
    const git_oid* target = git_reference_target(ref->get());
    const std::string short_id = target ? short_id_of(oid_text(*target)) : "";
    // git_branch_delete's checks are made above; its section removal leaks (branch_section.hpp).
    if (auto removed = rename_branch_section(repo->get(), branch, std::nullopt); !removed)
        return fail(removed.error());
    // The reference goes last: if removing the section fails, the branch is still there and the
    // deletion can be tried again.
    if (int rc = git_reference_delete(ref->get()); rc < 0) return fail(take_git_error(rc).message);
    return equiv::Outcome{fmt::format("Deleted branch {} (it was at {}).", branch, short_id),
                          {equiv::git_command_line({"branch", "-D", branch})}};
}

Result<equiv::Outcome> rename_local_branch(const std::string& path, const std::string& branch,
                                           const std::string& new_name) {
    // The new name is checked before the repository is opened, so a bad name is the first error
    // reported.
    auto checked = check_ref_name(RefKind::Branch, new_name);
    if (!checked) return fail(checked.error());
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    auto ref = lookup_branch(repo->get(), branch);
    if (!ref) return fail(ref.error());
    // This must come before the existence test, which would find the branch itself and report its
    // name as taken. Nothing is run, so no command is listed.
    if (*checked == branch) return equiv::Outcome{fmt::format("{} already has that name.", branch), {}};
    if (local_branch_exists(repo->get(), *checked))
        return fail(fmt::format("a branch named {} already exists", *checked));
    if (auto folder = other_worktree_on(path, branch))
        return fail(
            fmt::format("{} is checked out in another worktree, {}: rename it there", branch, *folder));
    // Starts from the locks for removing the old name, then adds those for writing the new one.
    LockFiles locks = branch_deletion_locks(ref->get());
    locks.refs.push_back("refs/heads/" + *checked);
    // libgit2 points HEAD at the new name when it named the old one.
    locks.head = git_branch_is_head(ref->get()) == 1;
    if (auto free = require_no_lock_files(repo->get(), locks); !free) return fail(free.error());
    // Taken while the section still stands under the old name; it serves only the closing message.
    const std::optional<std::string> upstream = upstream_name(ref->get());
    // As git_branch_move: the reference first, so that a failure leaves the configuration whole,
    // then its section (branch_section.hpp).
    const std::string log_message =
        fmt::format("branch: renamed {} to refs/heads/{}", git_reference_name(ref->get()), *checked);
    git_reference* raw = nullptr;
    // Without force, so a branch already holding the new name is not overwritten. The log message
    // was built beforehand, from the old full name.
    if (int rc = git_reference_rename(&raw, ref->get(), ("refs/heads/" + *checked).c_str(), 0,
                                      log_message.c_str());
        rc < 0)
        return fail(take_git_error(rc).message);
    Reference moved{raw};
    // An error from here on comes after the reference was renamed, so a caller must not take it to
    // mean that nothing changed.
    if (auto renamed = rename_branch_section(repo->get(), branch, *checked); !renamed)
        return fail(renamed.error());
    // Only local data was touched: renaming "main" to "trunk" while it follows "origin/main"
    // leaves that remote name alone, which the message points out to avoid surprise.
    std::string message = upstream ? fmt::format(
                                         "Renamed {} to {}. It still tracks {}, whose name on the server is "
                                         "unchanged.",
                                         branch, *checked, *upstream)
                                   : fmt::format("Renamed {} to {}.", branch, *checked);
    return equiv::Outcome{std::move(message), {equiv::git_command_line({"branch", "-m", branch, *checked})}};
}

}  // namespace morvik::git
