// The number of changed paths of a working folder; on a large work folder the work folder's parts
// are scanned side by side.
#include "git/work_tree/changed_file_count.hpp"

#include <git2/sys/repository.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <unordered_set>

#include "git/base/handles.hpp"
#include "git/base/side_by_side.hpp"
#include "git/cache/cached_index.hpp"
#include "git/opening/open_repo.hpp"
#include "git/work_tree/nothing_staged.hpp"
#include "git/work_tree/work_folder_gitlinks.hpp"
#include "git/work_tree/work_folder_parts.hpp"
#include "git/work_tree/working_diff.hpp"

namespace morvik::git {
namespace {

using Count = std::expected<std::uint64_t, GitError>;
using Paths = Result<std::vector<std::string>>;

Count whole_count(git_repository* repo) {
    git_status_options options;
    git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
    options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
    git_status_list* raw = nullptr;
    if (int rc = git_status_list_new(&raw, repo, &options); rc < 0)
        return std::unexpected(take_git_error(rc));
    StatusList list{raw};
    return git_status_list_entrycount(list.get());
}

std::vector<std::string> paths_of(git_diff* diff) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < git_diff_num_deltas(diff); ++i)
        paths.emplace_back(git_diff_get_delta(diff, i)->new_file.path);
    return paths;
}

// The status list's first half: HEAD's tree to the index, no renames paired; no tree read when
// the index's cache-tree shows that nothing is staged.
Paths staged_paths(git_repository* repo, const CachedIndex& cached) {
    if (nothing_staged(repo, cached)) return std::vector<std::string>{};
    git_index* index = cached.get();
    Tree tree = head_tree(repo);
    git_diff* raw = nullptr;
    if (int rc = git_diff_tree_to_index(&raw, repo, tree.get(), index, nullptr); rc < 0)
        return fail(take_git_error(rc).text());
    Diff diff{raw};
    return paths_of(diff.get());
}

// What a part's unstaged diff tells of the files it hashed and found unchanged.
struct HashedFiles {
    std::vector<UnchangedFile> unchanged;  // when noted
    bool untold = false;                   // when not: some were hashed
};

Paths unstaged_paths(git_repository* repo, const WorkFolderPart& part, git_index* index, bool noting,
                     HashedFiles& hashed) {
    auto diff = noting ? unstaged_diff_noting(repo, part, index, hashed.unchanged)
                       : unstaged_diff_of(repo, part, index);
    if (!diff) return fail(diff.error());
    if (!noting) hashed.untold = hashed_unlisted_files(diff->get());
    std::vector<std::string> paths = paths_of(diff->get());
    for (auto& gitlink : changed_gitlinks(repo, index, part)) paths.push_back(std::move(gitlink.path));
    return paths;
}

// The cached index lent to the caller's repository for one count and taken back after it, on the
// thread holding the cached index.
class IndexLoan {
public:
    IndexLoan(git_repository* repo, const CachedIndex& cached) : repo_(repo) { cached.lend_to(repo); }
    ~IndexLoan() { git_repository_set_index(repo_, nullptr); }
    IndexLoan(const IndexLoan&) = delete;
    IndexLoan& operator=(const IndexLoan&) = delete;

private:
    git_repository* repo_;
};

// The paths of the staged diff and of the unstaged diff's parts, each path counted once as the
// status list counts it.
// Each part on a repository of its own that borrows the cached index.
std::expected<std::uint64_t, GitError> count_in_parts(git_repository* repo, std::size_t parts,
                                                      const CachedIndex& cached) {
    auto cut = split_work_folder(repo, parts, cached.get());
    auto started = std::chrono::system_clock::now();
    git_index* index = cached.compared(repo);
    bool noting = cached.wants_noting();
    std::vector<HashedFiles> hashed(std::max<std::size_t>(cut.size(), 1));
    std::vector<Repository> repos;
    std::vector<std::function<Paths()>> tasks{[repo, &cached] { return staged_paths(repo, cached); }};
    if (!cut.empty()) {
        auto opened = repositories_borrowing(repo, cut.size(), cached);
        if (!opened) return std::unexpected(GitError{.message = opened.error()});
        repos = std::move(*opened);
        for (std::size_t i = 0; i < cut.size(); ++i)
            tasks.emplace_back(
                [part_repo = repos[i].get(), &part = cut[i], index, noting, &found = hashed[i]] {
                    return unstaged_paths(part_repo, part, index, noting, found);
                });
    } else if (git_index_caps(cached.get()) & GIT_INDEX_CAPABILITY_IGNORE_CASE) {
        // Only the status list pairs a path of the two diffs whose case differs.
        return whole_count(repo);
    } else {
        // One repository: the two diffs one after the other, its attributes read from the cached
        // index rather than from a parse of the index file of its own.
        tasks = {[repo, &cached, index, noting, &found = hashed[0]]() -> Paths {
            IndexLoan loan(repo, cached);
            auto staged = staged_paths(repo, cached);
            if (!staged) return staged;
            auto unstaged = unstaged_paths(repo, {}, index, noting, found);
            if (!unstaged) return unstaged;
            staged->insert(staged->end(), unstaged->begin(), unstaged->end());
            return staged;
        }};
    }
    std::unordered_set<std::string> changed;
    for (auto& paths : run_side_by_side(tasks)) {
        if (!paths) return std::unexpected(GitError{.message = paths.error()});
        changed.insert(std::make_move_iterator(paths->begin()), std::make_move_iterator(paths->end()));
    }
    std::vector<UnchangedFile> unchanged;
    bool untold = false;
    for (auto& part : hashed) {
        unchanged.insert(unchanged.end(), part.unchanged.begin(), part.unchanged.end());
        untold = untold || part.untold;
    }
    cached.remember_unchanged(repo, unchanged, started, untold);
    return changed.size();
}

}  // namespace

// An index that cannot be read is left to the status list, which reports libgit2's error.
std::expected<std::uint64_t, GitError> changed_file_count_in_parts(git_repository* repo, std::size_t parts) {
    auto index = CachedIndex::of(repo);
    if (!index) return whole_count(repo);
    return count_in_parts(repo, parts, *index);
}

std::expected<std::uint64_t, GitError> changed_file_count(git_repository* repo) {
    auto index = CachedIndex::of(repo);
    if (!index) return whole_count(repo);
    return count_in_parts(repo, work_folder_part_count(repo, index->get()), *index);
}

}  // namespace morvik::git
