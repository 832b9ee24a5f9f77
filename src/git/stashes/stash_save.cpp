// Saving the uncommitted work as a stash.
#include <fmt/format.h>

#include "core/unicode_text.hpp"
#include "equiv/count_noun.hpp"
#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/program_signature.hpp"
#include "git/base/read_head.hpp"
#include "git/base/status_paths.hpp"
#include "git/file_safety/repo_checks.hpp"
#include "git/file_safety/submodules_in_the_way.hpp"
#include "git/filters/driver_filter.hpp"
#include "git/filters/filter_session.hpp"
#include "git/opening/open_repo.hpp"
#include "git/stashes/stash.hpp"
#include "git/stashes/stash_commits.hpp"

namespace morvik::git {
namespace {

Result<Signature> stash_signature(const std::string& author_name, const std::string& author_email) {
    const std::string name = trim(author_name);
    const std::string email = trim(author_email);
    if (name.empty() || email.empty()) return program_signature();
    git_signature* raw = nullptr;
    if (int rc = git_signature_now(&raw, name.c_str(), email.c_str()); rc < 0)
        return fail(take_git_error(rc).message);
    return Signature{raw};
}

// The changed paths but nested repositories, which a stash leaves where they are.
std::vector<std::string> without_nested_repositories(std::vector<std::string> paths) {
    std::erase_if(paths, [](const std::string& p) { return is_nested_repository_entry(p); });
    return paths;
}

// Nothing to save: the untracked files left out are named only when there are some.
Result<equiv::Outcome> nothing_to_stash(git_repository* repo, StashUntracked untracked) {
    if (untracked == StashUntracked::Left) {
        auto with_untracked = changed_paths(repo, Untracked::Included);
        if (!with_untracked) return fail(with_untracked.error());
        if (!without_nested_repositories(std::move(*with_untracked)).empty())
            return equiv::Outcome{"Nothing to stash: only untracked files, and they weren't included.", {}};
    }
    return equiv::Outcome{"Nothing to stash.", {}};
}

// The save ends by writing HEAD's files back: a required filter that cannot write one stops it
// before the stash is made.
Status prepare_head_smudges(git_repository* repo, const std::vector<std::string>& paths) {
    auto head = read_head(repo);
    if (!head) return {};  // no commit yet: nothing to write back
    git_tree* raw = nullptr;
    if (int rc = git_commit_tree(&raw, head->commit.get()); rc < 0) return fail(take_git_error(rc).message);
    Tree tree{raw};
    return prepare_required_smudges(repo, tree.get(), paths);
}

}  // namespace

Result<equiv::Outcome> stash(const std::string& path, const std::string& message, StashUntracked untracked,
                             const std::string& author_name, const std::string& author_email,
                             const CleanFilter& filter) {
    FilterSession filters;  // one process per long-running filter for the whole operation
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    auto work = require_work_tree(repo->get());
    if (!work) return fail(work.error());
    if (auto clean = require_clean_state(repo->get()); !clean) return fail(clean.error());
    const bool with_untracked = untracked == StashUntracked::Included;
    auto scan = scan_for_stash(repo->get(), untracked);
    if (!scan) return fail(scan.error());
    auto paths = without_nested_repositories(scan->changed);
    if (paths.empty()) return nothing_to_stash(repo->get(), untracked);
    // The save records refs/stash, then resets the index and the current branch to HEAD.
    LockFiles locks{.index = true, .refs = {"refs/stash"}};
    if (auto free = require_no_lock_files(repo->get(), add_current_branch(repo->get(), locks)); !free)
        return fail(free.error());

    // The save's reset to HEAD may not delete a submodule's work: refused before the stash is
    // recorded. Without a HEAD commit the save itself refuses.
    git_object* raw_tree = nullptr;
    if (git_revparse_single(&raw_tree, repo->get(), "HEAD^{tree}") == 0) {
        Object head_tree{raw_tree};
        if (auto free =
                SubmodulesAside::check(repo->get(), *work, reinterpret_cast<git_tree*>(head_tree.get()),
                                       "the stash", CheckoutWrites::Forced);
            !free)
            return fail(free.error());
    }
    git_error_clear();
    auto signature = stash_signature(author_name, author_email);
    if (!signature) return fail(signature.error());
    const std::string text = trim(message);
    if (auto ready = prepare_head_smudges(repo->get(), paths); !ready) return fail(ready.error());
    if (auto saved = save_stash(repo->get(), signature->get(), text, untracked, *scan, filter); !saved)
        return fail(saved.error());
    std::vector<std::string> arguments{"stash", "push"};
    if (with_untracked) arguments.push_back("-u");
    if (!text.empty()) arguments.insert(arguments.end(), {"-m", text});
    return equiv::Outcome{
        fmt::format("Stashed {} as stash@{{0}}{}.", equiv::count_noun(paths.size(), "file"),
                    text.empty() ? "" : ": " + text),
        {equiv::git_command_with_identity((*signature)->name, (*signature)->email, arguments)}};
}

}  // namespace morvik::git
