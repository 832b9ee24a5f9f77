// Kept references: what an operation would lose, kept first under "refs/morvik/" for 30 days.
#pragma once

#include <git2.h>

#include <optional>
#include <string>

#include "core/result.hpp"
#include "git/kept/kept_list.hpp"
#include "git/work_tree/work_tree_scan.hpp"

namespace morvik::git {

// The names kept under (kept_work_prefix, kept_stash_prefix, kept_branch_prefix) are the lists'
// (kept_list.hpp): a branch backup is "{kept_branch_prefix}{branch}/{stamp}", a detached HEAD's
// under the branch name "HEAD".

inline constexpr const char* backup_reflog_message = "morvik: backup before an agent's operation";
inline constexpr const char* kept_work_reflog_message = "morvik: uncommitted work, before discarding";
inline constexpr const char* kept_stash_reflog_message = "morvik: a stash, before dropping it";
inline constexpr const char* put_back_reflog_message = "morvik: put back from a backup";

// What keeping answers: the kept reference's full name and `git update-ref {name} {id}`.
struct KeptNote {
    std::string refname;
    std::string command;
};

// Keeps the commit as "{prefix}{stamp}" (milliseconds; "-2", "-3", … when taken), after
// deleting the references under the prefix whose stamp is more than 30 days old. Errors:
// libgit2's text of the listing, a deletion or the creation; then nothing is kept.
Result<KeptNote> keep_ref(git_repository* repo, const std::string& prefix, const git_oid& commit,
                          const std::string& reflog_message);

// Keeps the tip of the local branch, or without one HEAD's commit under HEAD's branch name
// ("HEAD" when detached). Nothing is kept when HEAD has no commit. Errors: the open texts,
// "no such branch: {branch}", keep_ref's.
Result<std::optional<KeptNote>> keep_agent_backup(const std::string& path,
                                                  const std::optional<std::string>& branch);

// Keeps the work tree as the index would record it with every change staged (untracked files
// that are not ignored included), leaving the index as it was. Nothing is kept when that equals
// HEAD's tree, or when there are no commits and no files. Without commits the kept commit has
// no parent; conflicted paths are kept as their work files hold them. Errors: the open texts,
// "the uncommitted work could not be kept: {cause}". `scan`: a stat pass of the work tree made
// just before, with nothing changed since; a clean one keeps nothing without reading further.
Result<std::optional<KeptNote>> keep_uncommitted_work(const std::string& path,
                                                      const WorkTreeScan* scan = nullptr);

// The text of an answer, then "The uncommitted work is kept as {refname}." as a sentence of its
// own (a full stop closes the text first when it has none).
std::string with_kept_work_note(std::string text, const std::string& refname);

// Deletes the reference; every failure is ignored.
void delete_reference_at(const std::string& path, const std::string& refname);

}  // namespace morvik::git
