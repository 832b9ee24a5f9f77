// Applying or popping a stash over a clean work tree; a stash that does not apply cleanly is undone.
#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/repository_index.hpp"
#include "git/file_safety/links_in_the_way.hpp"
#include "git/file_safety/replaced_files.hpp"
#include "git/file_safety/repo_checks.hpp"
#include "git/filters/filter_session.hpp"
#include "git/opening/open_repo.hpp"
#include "git/stashes/stash.hpp"
#include "git/stashes/stash_apply_on_base.hpp"
#include "git/stashes/stash_list.hpp"
#include "git/stashes/stash_untracked_clash.hpp"

namespace morvik::git {
namespace {

bool index_has_conflicts(git_repository* repo) {
    auto index = repository_index(repo);
    return index && git_index_has_conflicts(index->get());
}

// Back to HEAD, then whatever the apply left untracked removed: the work tree was clean before.
Status put_back(git_repository* repo) {
    git_object* raw = nullptr;
    if (int rc = git_revparse_single(&raw, repo, "HEAD^{commit}"); rc < 0)
        return fail(take_git_error(rc).message);
    Object head{raw};
    auto work = require_work_tree(repo);
    if (!work) return fail(work.error());
    {
        // The apply may have put a link where HEAD has a file: the reset must not write through
        // it. A link put back afterwards is what the apply left, and goes with the rest below.
        auto aside = set_links_aside_for_commit(repo, *work, reinterpret_cast<git_commit*>(head.get()),
                                                CheckoutBaseline::HeadTree);
        if (!aside) return fail(aside.error());
        // Each file replaced, never rewritten in place: a hard link would carry the write out.
        git_checkout_options checkout;
        git_checkout_options_init(&checkout, GIT_CHECKOUT_OPTIONS_VERSION);
        ReplacedFiles replaced{repo};
        replaced.attach(checkout);
        if (int rc = git_reset(repo, head.get(), GIT_RESET_HARD, &checkout); rc < 0)
            return fail(take_git_error(rc).message);
    }
    auto left = changed_paths(repo, Untracked::Included);
    if (!left) return {};
    for (const auto& path : *left) {
        std::error_code ignored;
        std::filesystem::remove(*work / path, ignored);
    }
    return {};
}

Status require_no_changes(git_repository* repo, const std::string& name) {
    auto paths = changed_paths(repo, Untracked::Included);
    if (!paths) return fail(paths.error());
    if (paths->empty()) return {};
    const std::string files = paths->size() == 1 ? "1 file has" : fmt::format("{} files have", paths->size());
    return fail(
        fmt::format("{} uncommitted changes: commit, stash or discard them first, so {} doesn't mix with "
                    "them. Nothing was "
                    "changed.",
                    files, name));
}

// Why the stash's untracked files have no room, or nothing: libgit2 would put the stash's copy
// over an ignored file of the same path, so this is asked before anything is written.
Result<std::string> untracked_clash(git_repository* repo, const std::string& stash_id) {
    git_oid id;
    if (int rc = git_oid_fromstr(&id, stash_id.c_str()); rc < 0) return fail(take_git_error(rc).message);
    auto work = require_work_tree(repo);
    if (!work) return fail(work.error());
    auto in_the_way = untracked_paths_in_the_way(repo, id, *work);
    if (!in_the_way) return fail(in_the_way.error());
    return in_the_way->empty() ? std::string{} : already_exists_text(*in_the_way);
}

std::string cannot_apply(const std::string& name, const std::string& reason) {
    return fmt::format("{} can't be applied here: {}. Nothing was changed; it is still there.", name, reason);
}

}  // namespace

Result<equiv::Outcome> apply_stash(const std::string& path, std::uint64_t index, StashApply apply) {
    FilterSession filters;  // one process per long-running filter for the whole operation
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    if (auto work = require_work_tree(repo->get()); !work) return fail(work.error());
    if (auto clean = require_clean_state(repo->get()); !clean) return fail(clean.error());
    const std::string name = fmt::format("stash@{{{}}}", index);
    auto stashes = list_stashes(path);
    if (!stashes) return fail(stashes.error());
    auto entry =
        std::find_if(stashes->begin(), stashes->end(), [&](const auto& s) { return s.index == index; });
    if (entry == stashes->end()) return fail(fmt::format("no {}", name));
    if (auto clean = require_no_changes(repo->get(), name); !clean) return fail(clean.error());
    LockFiles locks = apply == StashApply::Pop ? stash_drop_locks(stashes->size(), 1) : LockFiles{};
    locks.index = true;
    if (auto free = require_no_lock_files(repo->get(), locks); !free) return fail(free.error());
    auto clash = untracked_clash(repo->get(), entry->id);
    if (!clash) return fail(clash.error());
    if (!clash->empty()) return fail(cannot_apply(name, *clash));

    git_oid stash_id;
    if (int rc = git_oid_fromstr(&stash_id, entry->id.c_str()); rc < 0)
        return fail(take_git_error(rc).message);
    auto on_base = stash_is_on_head(repo->get(), stash_id);
    if (!on_base) return fail(on_base.error());

    std::string reason;
    if (*on_base) {
        // On its base over a clean work tree nothing can conflict.
        if (auto applied = apply_stash_on_base(repo->get(), stash_id); !applied) reason = applied.error();
    } else {
        git_stash_apply_options options = GIT_STASH_APPLY_OPTIONS_INIT;
        ReplacedFiles replaced{repo->get()};
        replaced.attach(options.checkout_options);
        if (int rc = git_stash_apply(repo->get(), index, &options); rc < 0)
            reason = take_git_error(rc).message;
        else if (index_has_conflicts(repo->get()))
            reason = "its changes conflict with what is checked out";
    }
    if (!reason.empty()) {
        if (auto undone = put_back(repo->get()); !undone) return fail(undone.error());
        return fail(cannot_apply(name, reason));
    }
    if (apply == StashApply::Keep)
        return equiv::Outcome{
            fmt::format("Applied {} ({}): its changes are back; it stays in the list.", name, entry->message),
            {equiv::git_command_line({"stash", "apply", name})}};
    if (int rc = git_stash_drop(repo->get(), index); rc < 0) return fail(take_git_error(rc).message);
    return equiv::Outcome{
        fmt::format("Popped {} ({}): its changes are back, and it is gone.", name, entry->message),
        {equiv::git_command_line({"stash", "pop", name})}};
}

}  // namespace morvik::git
