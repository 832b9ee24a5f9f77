// Unique commits of a branch: a walk from its tip with every other branch and tag hidden.
#include "git/history/unique_commits.hpp"

#include <fmt/format.h>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/history/capped_walk.hpp"
#include "git/opening/open_repo.hpp"
#include "git/references/reference_iteration.hpp"

namespace morvik::git {
namespace {

constexpr std::uint64_t max_counted = 1000;

}  // namespace

// Only branches, remote branches and tags count as elsewhere: kept references, notes and stashes
// do not keep a commit alive for the user.
bool holds_commits(git_reference* ref) {
    return git_reference_is_branch(ref) || git_reference_is_remote(ref) || git_reference_is_tag(ref);
}

Status hide_other_holders(git_repository* repo, git_revwalk* walk, const std::string& except_refname) {
    return for_each_reference(repo, [&](git_reference* ref) -> Status {
        if (git_reference_name(ref) == except_refname || !holds_commits(ref)) return {};
        auto commit = peeled_commit_id(ref);
        if (!commit) return {};
        if (int rc = git_revwalk_hide(walk, &*commit); rc < 0) return fail(take_git_error(rc).text());
        return {};
    });
}

Result<std::uint64_t> branch_unique_commits(const std::string& path, const std::string& branch) {
    auto repo = open_repo_at(path);
    if (!repo) return std::unexpected(repo.error());
    git_reference* found = nullptr;
    if (git_branch_lookup(&found, repo->get(), branch.c_str(), GIT_BRANCH_LOCAL) < 0) {
        git_error_clear();
        return fail(fmt::format("no such branch: {}", branch));
    }
    Reference ref{found};
    const git_oid* tip = git_reference_target(ref.get());
    if (tip == nullptr) return fail(fmt::format("no such branch: {}", branch));

    git_revwalk* raw = nullptr;
    if (int rc = git_revwalk_new(&raw, repo->get()); rc < 0) return fail(take_git_error(rc).text());
    Revwalk walk{raw};
    if (int rc = git_revwalk_push(walk.get(), tip); rc < 0) return fail(take_git_error(rc).text());
    if (auto hidden = hide_other_holders(repo->get(), walk.get(), "refs/heads/" + branch); !hidden)
        return std::unexpected(hidden.error());
    return count_walk_steps(walk.get(), max_counted);
}

}  // namespace morvik::git
