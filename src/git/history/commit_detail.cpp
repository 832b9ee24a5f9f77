// Commit detail: the commit's own texts and its first-parent changes.
#include "git/history/commit_detail.hpp"

#include "core/unicode_text.hpp"
#include "git/base/commit_texts.hpp"
#include "git/base/oid_text.hpp"
#include "git/diffs/first_parent_diff.hpp"

namespace morvik::git {

// Opens the commit together with its diff and turns the diff into file changes before any text is
// copied, so a failure in either step returns its error and never a half-filled detail.
Result<CommitDetail> commit_detail(const std::string& path, const std::string& id) {
    auto opened = open_commit_diff(path, id);
    if (!opened) return std::unexpected(opened.error());
    // Borrowed from `opened`, which has to stay alive until the texts below are copied.
    git_commit* commit = opened->commit.get();
    auto files = diff_file_changes(opened->diff.get());
    if (!files) return std::unexpected(files.error());

    CommitDetail detail;
    detail.id = oid_text(*git_commit_id(commit));
    detail.message = trim_end(text_or_empty(git_commit_message(commit)));
    const git_signature* author = git_commit_author(commit);
    detail.author_name = text_or_empty(author->name);
    detail.author_email = text_or_empty(author->email);
    detail.time = author->when.time;
    // A root commit leaves the list empty; a merge lists its first parent first.
    for (unsigned i = 0; i < git_commit_parentcount(commit); ++i)
        detail.parents.push_back(oid_text(*git_commit_parent_id(commit, i)));
    detail.files = std::move(*files);
    return detail;
}

}  // namespace morvik::git
