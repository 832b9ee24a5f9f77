// The change list: the index's conflicts, then one staged and one unstaged diff.
#include "git/working_changes.hpp"

#include <algorithm>

#include "git/conflict_paths.hpp"
#include "git/git_error.hpp"
#include "git/handles.hpp"
#include "git/open_repo.hpp"
#include "git/working_diff.hpp"

namespace morvik::git {
namespace {

Result<std::vector<std::string>> conflicted_paths(git_repository* repo) {
    git_index* raw = nullptr;
    if (int rc = git_repository_index(&raw, repo); rc < 0) return fail(take_git_error(rc).text());
    Index index{raw};
    return read_conflict_paths(index.get());
}

// Every change of one working diff. Submodules come through as their deltas, marked by
// diff_file_changes; their states are the submodule table's (list_submodules).
Result<std::vector<FileChange>> changes_of(git_repository* repo, WorkingSide side) {
    auto diff = working_diff(repo, side);
    if (!diff) return std::unexpected(diff.error());
    return diff_file_changes(diff->get());
}

void sort_by_path(std::vector<FileChange>& changes) {
    std::stable_sort(changes.begin(), changes.end(),
                     [](const FileChange& a, const FileChange& b) { return a.path < b.path; });
}

}  // namespace

Result<WorkingChanges> working_changes(const std::string& path) {
    auto repo = open_repo_at(path);
    if (!repo) return std::unexpected(repo.error());
    if (git_repository_is_bare(repo->get())) return WorkingChanges{};
    auto conflicted = conflicted_paths(repo->get());
    if (!conflicted) return std::unexpected(conflicted.error());
    auto staged = changes_of(repo->get(), WorkingSide::Staged);
    if (!staged) return std::unexpected(staged.error());
    auto unstaged = changes_of(repo->get(), WorkingSide::Unstaged);
    if (!unstaged) return std::unexpected(unstaged.error());
    sort_by_path(*staged);
    sort_by_path(*unstaged);
    std::stable_sort(conflicted->begin(), conflicted->end());
    return WorkingChanges{std::move(*staged), std::move(*unstaged), std::move(*conflicted),
                          merge_in_progress(repo->get())};
}

}  // namespace morvik::git
