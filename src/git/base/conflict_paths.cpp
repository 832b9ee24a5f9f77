// Walking an index's conflicts.
#include "git/base/conflict_paths.hpp"

#include <algorithm>

#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {
namespace {

// Collects conflict paths through one walk whose answer to a failing step is chosen here. Fail
// returns libgit2's text; Skip ends the walk there and keeps the paths gathered so far, so later
// conflicts are left out. The public functions pick one of the two, and the sorted form builds on
// the lenient one.
enum class OnStepError { Skip, Fail };

Result<std::vector<std::string>> walk_conflicts(git_index* index, OnStepError on_error) {
    git_index_conflict_iterator* raw = nullptr;
    if (int rc = git_index_conflict_iterator_new(&raw, index); rc < 0) return fail(take_git_error(rc).text());
    IndexConflictIterator conflicts{raw};
    std::vector<std::string> paths;
    for (;;) {
        const git_index_entry *ancestor = nullptr, *ours = nullptr, *theirs = nullptr;
        int rc = git_index_conflict_next(&ancestor, &ours, &theirs, conflicts.get());
        if (rc == GIT_ITEROVER) return paths;
        if (rc < 0 && on_error == OnStepError::Fail) return fail(take_git_error(rc).text());
        if (rc < 0) {
            // libgit2 does not step past an entry it cannot read: asking again would loop forever.
            git_error_clear();
            return paths;
        }
        // A side without the file is null: when we deleted it and they changed it, the path comes
        // from theirs.
        const git_index_entry* side = ours ? ours : theirs ? theirs : ancestor;
        if (side) paths.push_back(replace_invalid_utf8(side->path));
    }
}

}  // namespace

std::vector<std::string> collect_conflict_paths(git_index* index) {
    auto paths = walk_conflicts(index, OnStepError::Skip);
    // Even with Skip the walk fails when the iterator cannot be created; that looks like no
    // conflicts here.
    if (!paths) return {};
    return std::move(*paths);
}

Result<std::vector<std::string>> read_conflict_paths(git_index* index) {
    return walk_conflicts(index, OnStepError::Fail);
}

std::vector<std::string> sorted_conflict_paths(git_index* index) {
    auto paths = collect_conflict_paths(index);
    std::sort(paths.begin(), paths.end());
    // unique drops only equal neighbours, so the sort must come first.
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

std::string join_paths(const std::vector<std::string>& paths) {
    std::string text;
    for (const auto& path : paths) text += (text.empty() ? "" : ", ") + path;
    return text;
}

}  // namespace morvik::git
