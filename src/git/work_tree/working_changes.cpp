// The change list: the index's conflicts, then one staged and one unstaged diff. On a large work
// folder the staged diff and the parts of the unstaged one run side by side.
#include "git/work_tree/working_changes.hpp"

#include <algorithm>
#include <functional>

#include "git/base/changed_while_read.hpp"
#include "git/base/conflict_paths.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/side_by_side.hpp"
#include "git/cache/cached_index.hpp"
#include "git/cache/cached_repository.hpp"
#include "git/opening/open_repo.hpp"
#include "git/work_tree/nothing_staged.hpp"
#include "git/work_tree/work_folder_gitlinks.hpp"
#include "git/work_tree/work_folder_parts.hpp"
#include "git/work_tree/working_diff.hpp"

namespace morvik::git {
namespace {

using Changes = Result<std::vector<FileChange>>;

// Every change of the staged diff. Submodules come through as their deltas, marked by
// diff_file_changes; their states are the submodule table's (list_submodules).
Changes staged_diff_changes(git_repository* repo, git_index* index) {
    auto diff = working_diff(repo, WorkingSide::Staged, std::nullopt, index);
    if (!diff) return std::unexpected(diff.error());
    return diff_file_changes(diff->get());
}

// No tree is read when the index's cache-tree shows that nothing is staged.
Changes staged_changes_of(git_repository* repo, const CachedIndex& cached) {
    if (nothing_staged(repo, cached)) return std::vector<FileChange>{};
    return staged_diff_changes(repo, cached.get());
}

Changes unstaged_changes_of(git_repository* repo, const WorkFolderPart& part, git_index* index) {
    auto diff = unstaged_diff_of(repo, part, index);
    if (!diff) return std::unexpected(diff.error());
    const WorkFolderDiff work_folder = unstaged_work_folder(repo);
    auto changes = diff_file_changes(diff->get(), &work_folder);
    if (!changes) return changes;
    for (const auto& gitlink : changed_gitlinks(repo, index, part))
        changes->push_back(gitlink_change(gitlink));
    return changes;
}

// The staged changes on the calling thread beside the unstaged changes of each part, each part on
// a repository of its own; the parts' lists are joined in order. All share the cached index.
Result<std::pair<std::vector<FileChange>, std::vector<FileChange>>> changes_side_by_side(
    git_repository* repo, const std::vector<WorkFolderPart>& parts, const CachedIndex& cached) {
    auto repos = repositories_borrowing(repo, parts.size(), cached);
    if (!repos) return std::unexpected(repos.error());
    git_index* index = cached.get();
    std::vector<std::function<Changes()>> tasks{[repo, &cached] { return staged_changes_of(repo, cached); }};
    for (std::size_t i = 0; i < parts.size(); ++i)
        tasks.emplace_back([part_repo = (*repos)[i].get(), &part = parts[i], index] {
            return unstaged_changes_of(part_repo, part, index);
        });
    auto results = run_side_by_side(tasks);
    for (const auto& result : results)
        if (!result) return std::unexpected(result.error());
    std::vector<FileChange> unstaged;
    for (std::size_t i = 1; i < results.size(); ++i)
        unstaged.insert(unstaged.end(), std::make_move_iterator(results[i]->begin()),
                        std::make_move_iterator(results[i]->end()));
    return std::pair{std::move(*results[0]), std::move(unstaged)};
}

Result<std::pair<std::vector<FileChange>, std::vector<FileChange>>> both_sides(git_repository* repo,
                                                                               std::size_t parts,
                                                                               const CachedIndex& cached) {
    auto cut = split_work_folder(repo, parts, cached.get());
    if (!cut.empty()) return changes_side_by_side(repo, cut, cached);
    auto staged = staged_changes_of(repo, cached);
    if (!staged) return std::unexpected(staged.error());
    auto unstaged = unstaged_changes_of(repo, {}, cached.get());
    if (!unstaged) return std::unexpected(unstaged.error());
    return std::pair{std::move(*staged), std::move(*unstaged)};
}

void sort_by_path(std::vector<FileChange>& changes) {
    std::stable_sort(changes.begin(), changes.end(),
                     [](const FileChange& a, const FileChange& b) { return a.path < b.path; });
}

}  // namespace

Result<WorkingChanges> working_changes_in_parts(const std::string& path, std::optional<std::size_t> parts) {
    // Declared first, so that the repository borrowing it is closed before it is let go.
    std::optional<CachedIndex> index;
    auto repo = CachedRepository::open(path);
    if (!repo) return std::unexpected(repo.error());
    if (git_repository_is_bare(repo->get())) return WorkingChanges{};
    auto cached = CachedIndex::of(repo->get());
    if (!cached) return std::unexpected(cached.error());
    index.emplace(std::move(*cached));
    index->lend_to(repo->get());
    auto conflicted = read_conflict_paths(index->get());
    if (!conflicted) return std::unexpected(conflicted.error());
    auto sides =
        both_sides(repo->get(), parts.value_or(work_folder_part_count(repo->get(), index->get())), *index);
    if (!sides) return std::unexpected(sides.error());
    auto& [staged, unstaged] = *sides;
    sort_by_path(staged);
    sort_by_path(unstaged);
    std::stable_sort(conflicted->begin(), conflicted->end());
    return WorkingChanges{std::move(staged), std::move(unstaged), std::move(*conflicted),
                          merge_in_progress(repo->get())};
}

Result<WorkingChanges> working_changes(const std::string& path) {
    return retry_changed_read([&] { return working_changes_in_parts(path, std::nullopt); });
}

}  // namespace morvik::git
