// The commits a push would send: a walk from the branch that hides what the remote already has.
#include "git/history/commits_to_push.hpp"

#include <fmt/format.h>

#include <optional>

#include "git/base/commit_texts.hpp"
#include "git/base/git_error.hpp"
#include "git/base/oid_text.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

// Resolves the local branch to its tip, walks back from there with the remote's commits hidden,
// and turns the ids found into a count and a few text lines. One optional tracking commit steers
// the run: it decides what the walk hides, whether `behind` is computed and whether the push
// counts as a first one. A libgit2 failure in the walk or the line building ends the whole request
// with its message.
constexpr std::size_t max_lines = 10;

// A failed lookup means "no tracking branch" here, so libgit2's stored error is cleared instead of
// returned.
std::optional<git_oid> direct_target_of(git_repository* repo, const std::string& name) {
    git_reference* raw = nullptr;
    if (git_reference_lookup(&raw, repo, name.c_str()) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    Reference ref{raw};
    const git_oid* target = git_reference_target(ref.get());
    if (!target) return std::nullopt;
    // Copied out, because the pointer belongs to `ref`, which ends with this function.
    return *target;
}

// Without a remote-tracking branch every remote-tracking branch's commit is hidden, so a first
// push lists only what no remote has yet.
Status hide_remote_side(git_repository* repo, git_revwalk* walk, const std::optional<git_oid>& tracking) {
    std::vector<git_oid> hidden;
    if (tracking) {
        hidden.push_back(*tracking);
    } else {
        git_reference_iterator* raw = nullptr;
        if (int rc = git_reference_iterator_glob_new(&raw, repo, "refs/remotes/*"); rc < 0)
            return fail(take_git_error(rc).message);
        hidden = collect_ref_targets(ReferenceIterator{raw});
    }
    // Hiding a commit hides its ancestors too, so the tips are enough. When nothing is hidden, the
    // walk gives the branch's whole history.
    for (const auto& id : hidden)
        if (int rc = git_revwalk_hide(walk, &id); rc < 0) return fail(take_git_error(rc).message);
    return {};
}

Result<std::vector<git_oid>> walk_commits(git_repository* repo, const git_oid& tip,
                                          const std::optional<git_oid>& tracking) {
    git_revwalk* raw = nullptr;
    if (int rc = git_revwalk_new(&raw, repo); rc < 0) return fail(take_git_error(rc).message);
    Revwalk walk{raw};
    if (int rc = git_revwalk_push(walk.get(), &tip); rc < 0) return fail(take_git_error(rc).message);
    if (auto hidden = hide_remote_side(repo, walk.get(), tracking); !hidden) return fail(hidden.error());
    std::vector<git_oid> ids;
    git_oid id;
    for (;;) {
        int rc = git_revwalk_next(&id, walk.get());
        // GIT_ITEROVER is itself negative, so it has to be tested before the general error check.
        if (rc == GIT_ITEROVER) return ids;
        if (rc < 0) return fail(take_git_error(rc).message);
        ids.push_back(id);
    }
}

Result<std::vector<std::string>> commit_lines(git_repository* repo, const std::vector<git_oid>& ids) {
    std::vector<std::string> lines;
    // Only the commits that get a line are looked up: 25 ids give 10 lines, while the count still
    // comes from all 25.
    for (std::size_t i = 0; i < ids.size() && i < max_lines; ++i) {
        git_commit* raw = nullptr;
        if (int rc = git_commit_lookup(&raw, repo, &ids[i]); rc < 0) return fail(take_git_error(rc).message);
        Commit commit{raw};
        lines.push_back(
            fmt::format("{} {}", oid_text(ids[i]).substr(0, 7), commit_summary_text(commit.get())));
    }
    return lines;
}

}  // namespace

Result<PushCommits> commits_to_push(const std::string& path, const std::string& branch,
                                    const std::string& remote, const std::string& remote_branch) {
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    git_reference* raw = nullptr;
    if (git_branch_lookup(&raw, repo->get(), branch.c_str(), GIT_BRANCH_LOCAL) < 0) {
        git_error_clear();
        return fail(fmt::format("no such branch: {}", branch));
    }
    Reference local{raw};
    // Points into `local`, which must therefore outlive the later uses of `tip`. It is null for a
    // symbolic reference, answered like a missing branch.
    const git_oid* tip = git_reference_target(local.get());
    if (!tip) return fail(fmt::format("no such branch: {}", branch));
    const auto tracking =
        direct_target_of(repo->get(), fmt::format("refs/remotes/{}/{}", remote, remote_branch));

    auto ids = walk_commits(repo->get(), *tip, tracking);
    if (!ids) return fail(ids.error());
    auto lines = commit_lines(repo->get(), *ids);
    if (!lines) return fail(lines.error());
    // Filled by position, so the values must follow the field order of PushCommits; the literal 0
    // is `behind`, which stays 0 on a first push.
    PushCommits commits{branch,      remote, remote_branch, oid_text(*tip), std::move(*lines),
                        ids->size(), 0,      !tracking};
    if (tracking) {
        std::size_t ahead = 0, behind = 0;
        if (int rc = git_graph_ahead_behind(&ahead, &behind, repo->get(), tip, &*tracking); rc < 0)
            return fail(take_git_error(rc).message);
        commits.behind = behind;
    }
    return commits;
}

std::vector<git_oid> collect_ref_targets(ReferenceIterator refs) {
    std::vector<git_oid> targets;
    bool failed_before = false;
    for (;;) {
        git_reference* next = nullptr;
        int rc = git_reference_next(&next, refs.get());
        if (rc == GIT_ITEROVER) return targets;
        if (rc < 0) {
            git_error_clear();
            // Only two failures in a row end the loop, since a success resets the flag: fail, A,
            // fail, B still gives A and B.
            if (failed_before) return targets;  // an iterator that does not move past its failure
            failed_before = true;
            continue;
        }
        failed_before = false;
        Reference ref{next};
        if (const git_oid* target = git_reference_target(ref.get())) targets.push_back(*target);
    }
}

}  // namespace morvik::git
