// The reset preview: two capped walks from HEAD with the target hidden, and the status count.
#include "git/changes/reset_preview.hpp"

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/read_head.hpp"
#include "git/base/resolve_commit_id.hpp"
#include "git/history/capped_walk.hpp"
#include "git/history/unique_commits.hpp"
#include "git/opening/open_repo.hpp"
#include "git/work_tree/changed_file_count.hpp"

namespace morvik::git {
namespace {

// Cap for both counts, so an answer of 1000 can mean 1000 commits or more.
constexpr std::uint64_t max_counted = 1000;

}  // namespace

// Pushing HEAD and hiding the target leaves the commits only HEAD reaches. In a history A-B-C-D
// with HEAD at D and the target B, All gives 2 (C and D); if another branch points at C, Unique
// gives 1. A target that already contains HEAD gives 0.
Result<std::uint64_t> count_leaving(git_repository* repo, const std::optional<std::string>& head_branch,
                                    const git_oid& head, const git_oid& target, LeavingCount which) {
    git_revwalk* raw = nullptr;
    if (int rc = git_revwalk_new(&raw, repo); rc < 0) return fail(take_git_error(rc).text());
    // The handle takes the raw walk at once, so the early returns below free it.
    Revwalk walk{raw};
    if (int rc = git_revwalk_push(walk.get(), &head); rc < 0) return fail(take_git_error(rc).text());
    if (int rc = git_revwalk_hide(walk.get(), &target); rc < 0) return fail(take_git_error(rc).text());
    // HEAD's own branch is what moves, so it holds nothing; a detached HEAD excepts no reference
    std::string own = head_branch ? "refs/heads/" + *head_branch : std::string();
    if (which == LeavingCount::Unique)
        if (auto hidden = hide_other_holders(repo, walk.get(), own); !hidden)
            return std::unexpected(hidden.error());
    // The walk is stepped only after everything to hide has been named, since commits already
    // counted couldn't be taken back.
    return count_walk_steps(walk.get(), max_counted);
}

Result<ResetPreview> reset_preview(const std::string& path, const std::string& id) {
    auto repo = open_repo_at(path);
    if (!repo) return std::unexpected(repo.error());
    auto head = read_head(repo->get());
    if (!head) return std::unexpected(head.error());
    auto target = resolve_commit_id(repo->get(), id);
    if (!target) return std::unexpected(target.error());
    auto changed = changed_file_count(repo->get());
    if (!changed) return fail(changed.error().text());
    // Both ids are borrowed from the commits held by `head` and `target`, which stay alive through
    // the two counts.
    const git_oid& from = *git_commit_id(head->commit.get());
    const git_oid& to = *git_commit_id(target->get());
    auto leaving = count_leaving(repo->get(), head->branch, from, to, LeavingCount::All);
    if (!leaving) return std::unexpected(leaving.error());
    // A second walk is needed because Unique hides more references than All. What it counts is a
    // subset, so it can't exceed `leaving`.
    auto unique = count_leaving(repo->get(), head->branch, from, to, LeavingCount::Unique);
    if (!unique) return std::unexpected(unique.error());
    return ResetPreview{head->branch, *leaving, *unique, *changed};
}

}  // namespace morvik::git
