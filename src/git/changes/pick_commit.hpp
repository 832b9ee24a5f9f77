// Cherry-pick and revert: one commit's changes copied onto HEAD, or undone on it, as a new
// commit made from an in-memory index; refused rather than left half-way.
#pragma once

#include <git2.h>

#include <string>

#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {

// The commit chosen and the signature of the caller's identity, checked for both operations.
struct PickStart {
    Commit chosen;
    Signature signature;
};

// `verb` is "picking" or "reverting". Errors: "a bare repository has no working tree", "another
// operation (merge, rebase, …) is in progress", "no commit identity: set a name and email on the
// profile", "no such commit", "{id7} is a merge commit: {verb} one needs choosing which parent to
// compare with, which isn't supported yet", "invalid commit identity: {cause}".
Result<PickStart> prepare_pick(git_repository* repo, const std::string& id, const std::string& author_name,
                               const std::string& author_email, const std::string& verb);

struct PickedCommit {
    const git_signature* author;
    const git_signature* committer;
    std::string message;
    std::string label;  // "the cherry-pick" or "the revert"
};

// The index committed on HEAD, its tree checked out safely and HEAD (or its branch) moved.
// Errors: "{label} would conflict in {paths}: that needs the conflict picker (merge.md), which
// isn't built yet. Nothing changed.", "Nothing to commit: HEAD already has these changes.
// Nothing changed.", checkout_tree_safely's, libgit2's message.
Result<git_oid> apply_picked_index(git_repository* repo, git_index* index, const PickedCommit& picked);

// Errors: the open texts, prepare_pick's, read_head's, apply_picked_index's, libgit2's message.
Result<equiv::Outcome> pick_commit(const std::string& path, const std::string& id,
                                   const std::string& author_name, const std::string& author_email);
Result<equiv::Outcome> revert(const std::string& path, const std::string& id, const std::string& author_name,
                              const std::string& author_email);

}  // namespace morvik::git
