// Commit detail: the commit's own texts and its first-parent changes.
#include "git/commit_detail.hpp"

#include "core/unicode_text.hpp"
#include "git/commit_texts.hpp"
#include "git/first_parent_diff.hpp"
#include "git/oid_text.hpp"
#include "git/open_repo.hpp"
#include "git/resolve_commit_id.hpp"

namespace morvik::git {

Result<CommitDetail> commit_detail(const std::string& path, const std::string& id) {
    auto repo = open_repo_at(path);
    if (!repo) return std::unexpected(repo.error());
    auto commit = resolve_commit_id(repo->get(), id);
    if (!commit) return std::unexpected(commit.error());
    // Everything that can fail runs before the detail is filled, so a caller gets either a
    // complete detail or an error.
    auto diff = first_parent_diff(repo->get(), commit->get());
    if (!diff) return std::unexpected(diff.error());
    auto files = diff_file_changes(diff->get());
    if (!files) return std::unexpected(files.error());

    CommitDetail detail;
    detail.id = oid_text(*git_commit_id(commit->get()));
    detail.message = trim_end(text_or_empty(git_commit_message(commit->get())));
    // The author, not the committer: after an amend or a rebase the two can differ in name and
    // time. The signature belongs to the commit, which stays open until the return.
    const git_signature* author = git_commit_author(commit->get());
    detail.author_name = text_or_empty(author->name);
    detail.author_email = text_or_empty(author->email);
    // Seconds since the epoch; the author's time zone offset is not carried over.
    detail.time = author->when.time;
    // The ids come from the commit itself, so no parent is loaded. A root commit gives an empty
    // list, a merge two or more with the first parent in front.
    for (unsigned i = 0; i < git_commit_parentcount(commit->get()); ++i)
        detail.parents.push_back(oid_text(*git_commit_parent_id(commit->get(), i)));
    detail.files = std::move(*files);
    return detail;
}

}  // namespace morvik::git
