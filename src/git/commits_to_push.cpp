// Listing the commits a push would send.
#include "git/commits_to_push.hpp"

#include <fmt/format.h>

#include <optional>

#include "git/ahead_behind.hpp"
#include "git/commit_texts.hpp"
#include "git/git_error.hpp"
#include "git/handles.hpp"
#include "git/oid_text.hpp"
#include "git/open_repo.hpp"

namespace morvik::git {
namespace {

// Resolves the branch and its remote-tracking branch to commits, then walks from the branch's tip
// with everything the remote is known to have hidden. The walk gathers all ids, which give the
// count, while only the first few are looked up for their summaries. What the remote has comes
// from the local refs/remotes references; nothing here contacts the remote. Any step that fails
// ends the listing with an error rather than a partial result.
constexpr std::size_t listed_lines = 10;

std::string git_message(int rc) {
    return take_git_error(rc).message;
}

// Gives no value both when the look-up fails and when the reference is symbolic, since a symbolic
// one has no target id of its own. The id is copied out because the target pointer belongs to the
// reference, which is released on return.
std::optional<git_oid> direct_target(git_repository* repo, const std::string& name) {
    git_reference* raw = nullptr;
    if (git_reference_lookup(&raw, repo, name.c_str()) < 0) return std::nullopt;
    Reference ref{raw};
    const git_oid* target = git_reference_target(ref.get());
    if (!target) return std::nullopt;
    return *target;
}

// A first push lists only what no remote-tracking branch has yet.
Status hide_remote_tracking(git_repository* repo, git_revwalk* walk) {
    git_reference_iterator* raw = nullptr;
    if (int rc = git_reference_iterator_glob_new(&raw, repo, "refs/remotes/*"); rc < 0)
        return fail(git_message(rc));
    ReferenceIterator refs{raw};
    git_reference* item = nullptr;
    while (git_reference_next(&item, refs.get()) == 0) {
        Reference ref{item};
        const git_oid* target = git_reference_target(ref.get());
        // Symbolic references, as refs/remotes/origin/HEAD usually is, name another reference
        // instead of a commit, so there is nothing to hide for them.
        if (!target) continue;
        if (int rc = git_revwalk_hide(walk, target); rc < 0) return fail(git_message(rc));
    }
    return {};
}

Result<std::vector<git_oid>> walk_to_push(git_repository* repo, const git_oid& tip,
                                          const std::optional<git_oid>& tracking) {
    git_revwalk* raw = nullptr;
    if (int rc = git_revwalk_new(&raw, repo); rc < 0) return fail(git_message(rc));
    Revwalk walk{raw};
    if (int rc = git_revwalk_push(walk.get(), &tip); rc < 0) return fail(git_message(rc));
    // Hiding a commit hides its ancestors too, so the tracking commit alone leaves out all the
    // history it reaches.
    if (tracking) {
        if (int rc = git_revwalk_hide(walk.get(), &*tracking); rc < 0) return fail(git_message(rc));
    } else if (auto hidden = hide_remote_tracking(repo, walk.get()); !hidden) {
        return fail(hidden.error());
    }
    std::vector<git_oid> ids;
    git_oid id;
    int rc = 0;
    while ((rc = git_revwalk_next(&id, walk.get())) == 0) ids.push_back(id);
    // GIT_ITEROVER is the normal end of the walk; any other code means it broke off, and the ids
    // gathered so far would give too low a count.
    if (rc != GIT_ITEROVER) return fail(git_message(rc));
    return ids;
}

}  // namespace

Result<PushCommits> commits_to_push(const std::string& path, const std::string& branch,
                                    const std::string& remote, const std::string& remote_branch) {
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    auto tip = direct_target(repo->get(), "refs/heads/" + branch);
    if (!tip) return fail(fmt::format("no such branch: {}", branch));
    const auto tracking =
        direct_target(repo->get(), fmt::format("refs/remotes/{}/{}", remote, remote_branch));
    auto ids = walk_to_push(repo->get(), *tip, tracking);
    if (!ids) return fail(ids.error());

    // The values follow the field order of PushCommits. The count covers the whole walk: 25 ids
    // give a count of 25 but 10 lines.
    PushCommits commits{branch, remote, remote_branch, oid_text(*tip), {}, ids->size(), 0, !tracking};
    for (std::size_t i = 0; i < ids->size() && i < listed_lines; ++i) {
        git_commit* raw = nullptr;
        if (int rc = git_commit_lookup(&raw, repo->get(), &(*ids)[i]); rc < 0) return fail(git_message(rc));
        Commit commit{raw};
        commits.lines.push_back(
            fmt::format("{} {}", oid_text((*ids)[i]).substr(0, 7), commit_summary_text(commit.get())));
    }
    // On a first push there is nothing to compare with, so behind stays 0. Otherwise, 3 commits
    // only on the branch and 2 only on the tracking side give count 3 and behind 2.
    if (tracking) {
        auto distance = ahead_behind(repo->get(), *tip, *tracking);
        if (!distance) return fail(git_message(GIT_ERROR));
        commits.behind = distance->behind;
    }
    return commits;
}

}  // namespace morvik::git
