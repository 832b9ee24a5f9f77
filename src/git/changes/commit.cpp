// Making a commit from the index through libgit2.
#include "git/changes/commit.hpp"

#include <fmt/format.h>

#include <vector>

#include "core/unicode_text.hpp"
#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/lookup_commit.hpp"
#include "git/base/oid_text.hpp"
#include "git/base/read_head.hpp"
#include "git/base/repository_index.hpp"
#include "git/base/tree_entries.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/file_safety/repo_checks.hpp"
#include "git/opening/open_repo.hpp"
#include "git/work_tree/merge_in_progress.hpp"

namespace morvik::git {
namespace {

// True when the tree records nothing new: HEAD's tree, or without a HEAD commit the empty tree.
bool nothing_staged(git_repository* repo, const git_oid& tree) {
    auto head = read_head(repo);
    if (!head) return is_empty_tree(repo, tree);
    return git_oid_equal(&tree, git_commit_tree_id(head->commit.get()));
}

// The index as a tree without its intent-to-add entries (git add -N): git records those as not
// staged, where libgit2 would record an empty file. They leave only the index in memory, which
// is read back from disk afterwards.
Result<git_oid> staged_tree(git_index* index) {
    // The paths are collected before any is removed, since a removal shifts the positions this
    // loop counts through; they are copied because the entries belong to the index.
    std::vector<std::string> intents;
    for (std::size_t i = 0; i < git_index_entrycount(index); ++i) {
        const git_index_entry* entry = git_index_get_byindex(index, i);
        if (entry->flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) intents.emplace_back(entry->path);
    }
    // Built in a lambda so that a failure in it still reaches the re-read below and does not leave
    // the index in memory without its intent-to-add entries.
    auto build = [&]() -> Result<git_oid> {
        for (const auto& path : intents)
            if (int rc = git_index_remove(index, path.c_str(), 0); rc < 0)
                return fail(take_git_error(rc).text());
        git_oid tree;
        if (int rc = git_index_write_tree(&tree, index); rc < 0) return fail(take_git_error(rc).text());
        return tree;
    };
    auto tree = build();
    // The forced read drops the removals even when the file on disk is unchanged. Without
    // intent-to-add entries nothing was removed, and no read is needed.
    if (!intents.empty())
        if (int rc = git_index_read(index, 1); rc < 0) return fail(take_git_error(rc).text());
    return tree;
}

// Expects a summary already trimmed. "Fix" with " why " gives "Fix", an empty line and "why"; a
// description of blanks alone gives just the summary line.
std::string commit_message(const std::string& summary, const std::string& description) {
    const std::string body = trim(description);
    if (body.empty()) return fmt::format("{}\n", summary);
    return fmt::format("{}\n\n{}\n", summary, body);
}

// Keeps the order in which the ids are read, which becomes the order of the parents after HEAD.
// One id that cannot be found fails the commit, so no parent is silently lost.
Result<std::vector<Commit>> merge_head_commits(git_repository* repo) {
    std::vector<Commit> commits;
    for (const auto& id : read_merge_head_ids(repo)) {
        auto found = lookup_commit(repo, id);
        if (!found) return fail(found.error());
        commits.push_back(std::move(*found));
    }
    return commits;
}

}  // namespace

// The texts are checked before the repository is opened, and its state before anything is written.
// The tree is written ahead of the commit, so a refusal after that leaves at most an object no
// reference names.
Result<std::string> commit(const std::string& path, const std::string& summary,
                           const std::string& description, const std::string& author_name,
                           const std::string& author_email) {
    const std::string subject = trim(summary);
    const std::string name = trim(author_name);
    const std::string email = trim(author_email);
    if (subject.empty()) return fail("the commit summary must not be empty");
    if (name.empty() || email.empty()) return fail("no commit identity: set a name and email on the profile");
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    if (auto work = require_work_tree(repo->get()); !work) return fail(work.error());
    // A merge is exempt from the clean-state check because this commit is what concludes it.
    const bool merging = git_repository_state(repo->get()) == GIT_REPOSITORY_STATE_MERGE;
    if (!merging)
        if (auto clean = require_clean_state(repo->get()); !clean) return fail(clean.error());
    LockFiles locks{.index = true};
    if (auto free = require_no_lock_files(repo->get(), add_current_branch(repo->get(), locks)); !free)
        return fail(free.error());
    auto index = repository_index(repo->get());
    if (!index) return fail(index.error());
    // libgit2 cannot write a tree from an index with conflict entries; testing here gives a
    // clearer message than its own error.
    if (git_index_has_conflicts(index->get())) return fail("resolve the conflicts first");
    auto staged = staged_tree(index->get());
    if (!staged) return fail(staged.error());
    const git_oid tree_id = *staged;
    // A merge may record HEAD's tree unchanged, since joining the histories is itself something to
    // commit.
    if (!merging && nothing_staged(repo->get(), tree_id)) return fail("nothing staged to commit");
    std::vector<Commit> parents;
    if (merging) {
        auto merged = merge_head_commits(repo->get());
        if (!merged) return fail(merged.error());
        parents = std::move(*merged);
    }
    git_tree* raw_tree = nullptr;
    if (int rc = git_tree_lookup(&raw_tree, repo->get(), &tree_id); rc < 0)
        return fail(take_git_error(rc).text());
    Tree tree{raw_tree};
    git_signature* raw_signature = nullptr;
    if (int rc = git_signature_now(&raw_signature, name.c_str(), email.c_str()); rc < 0)
        return fail(fmt::format("invalid commit identity: {}", take_git_error(rc).text()));
    Signature signature{raw_signature};
    // HEAD's commit must be the first parent: libgit2 refuses to move a reference whose current
    // commit is not. With HEAD at H and a merge of M the parents are H, M; without a HEAD commit
    // the list is empty and a root commit is made.
    if (auto head = read_head(repo->get())) parents.insert(parents.begin(), std::move(head->commit));
    // These pointers borrow from parents, which must stay unchanged until the commit is created.
    std::vector<const git_commit*> parent_pointers;
    for (const auto& p : parents) parent_pointers.push_back(p.get());
    const std::string message = commit_message(subject, description);
    git_oid id;
    if (int rc =
            git_commit_create(&id, repo->get(), "HEAD", signature.get(), signature.get(), nullptr,
                              message.c_str(), tree.get(), parent_pointers.size(), parent_pointers.data());
        rc < 0)
        return fail(take_git_error(rc).text());
    // Comes after the commit exists, because it removes the record of the merge, which a retry
    // after a failed creation still needs.
    if (merging)
        if (int rc = git_repository_state_cleanup(repo->get()); rc < 0)
            return fail(take_git_error(rc).text());
    return oid_text(id);
}

std::string commit_commands(const std::string& summary, const std::string& description,
                            const std::string& author_name, const std::string& author_email) {
    std::vector<std::string> arguments{"commit", "-m", trim(summary)};
    // git makes each -m a paragraph of its own, which matches the empty line commit_message puts
    // before the body; a blank description adds no second -m.
    if (const std::string body = trim(description); !body.empty()) {
        arguments.push_back("-m");
        arguments.push_back(body);
    }
    return equiv::git_command_with_identity(trim(author_name), trim(author_email), arguments);
}

}  // namespace morvik::git
