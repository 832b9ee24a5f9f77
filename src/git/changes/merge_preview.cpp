// The merge preview: descendant tests, the ahead count, then a merge of the two commits in memory.
#include "git/changes/merge_preview.hpp"

#include <fmt/format.h>

#include "git/base/conflict_paths.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/changes/merge_options.hpp"
#include "git/changes/merge_sides.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

// True when `ancestor` is reachable from `commit` through parents. libgit2 answers 1 or 0 and uses
// negative codes for failure, so the error has to be split off before the comparison. A commit
// does not count as its own descendant, which leaves equal commits to the caller.
Result<bool> descends_from(git_repository* repo, const git_oid& commit, const git_oid& ancestor) {
    int rc = git_graph_descendant_of(repo, &commit, &ancestor);
    if (rc < 0) return fail(take_git_error(rc).text());
    return rc == 1;
}

// Merges the two commits into an index held in memory, leaving the repository's own index and work
// files alone. An empty list means the merge is clean, so an error must not be read as "no
// conflicts".
Result<std::vector<std::string>> merge_conflicts(git_repository* repo, const MergeSides& sides) {
    git_index* raw = nullptr;
    const git_merge_options options = merge_options(repo);
    if (int rc =
            git_merge_commits(&raw, repo, sides.target_commit.get(), sides.source_commit.get(), &options);
        rc < 0)
        return fail(take_git_error(rc).text());
    Index merged{raw};
    if (!git_index_has_conflicts(merged.get())) return std::vector<std::string>{};
    return sorted_conflict_paths(merged.get());
}

}  // namespace

Result<MergePreview> preview_merge(const std::string& path, const std::optional<std::string>& target,
                                   const std::string& source) {
    auto repo = open_repo_at(path);
    if (!repo) return std::unexpected(repo.error());
    auto sides = prepare_merge(repo->get(), path, target, source);
    if (!sides) return std::unexpected(sides.error());
    const git_oid& ours = *git_commit_id(sides->target_commit.get());
    const git_oid& theirs = *git_commit_id(sides->source_commit.get());
    // Equal commits need their own test because the descendant test is strict. Without it both
    // descendant tests would say no, and the clean merge below would be reported as a merge commit
    // needed with 0 commits.
    if (git_oid_equal(&ours, &theirs)) return MergeUpToDate{};
    auto contained = descends_from(repo->get(), ours, theirs);
    if (!contained) return std::unexpected(contained.error());
    if (*contained) return MergeUpToDate{};

    std::size_t ahead = 0, behind = 0;
    // The source is passed as the local side, so `ahead` counts commits reachable from it and not
    // from the target. With the target at A and the source at A-B-C, ahead is 2 and behind is 0.
    if (int rc = git_graph_ahead_behind(&ahead, &behind, repo->get(), &theirs, &ours); rc < 0)
        return fail(take_git_error(rc).text());
    auto forward = descends_from(repo->get(), theirs, ours);
    if (!forward) return std::unexpected(forward.error());
    if (*forward) return MergeFastForward{ahead};

    // Reached only when each side has commits the other lacks, so the costlier tree merge is
    // skipped for the simple answers.
    auto files = merge_conflicts(repo->get(), *sides);
    if (!files) return std::unexpected(files.error());
    if (files->empty()) return MergeCommitNeeded{ahead};
    if (sides->target_is_head) return MergeConflicts{ahead, std::move(*files)};
    return fail(
        fmt::format("merging {} into {} would conflict in {}: check out {} and merge there to resolve "
                    "them. Nothing changed.",
                    source, sides->target, join_paths(*files), sides->target));
}

}  // namespace morvik::git
