// Commit look-ups.
#include "git/base/lookup_commit.hpp"

#include "git/base/git_error.hpp"

namespace morvik::git {

// Looks a commit up into an owning handle, turning a failure into text at once, and copies parent
// ids out by value, so the list stays usable after the commit is freed.
Result<Commit> lookup_commit(git_repository* repo, const git_oid& id) {
    git_commit* raw = nullptr;
    if (int rc = git_commit_lookup(&raw, repo, &id); rc < 0) return fail(take_git_error(rc).text());
    return Commit{raw};
}

std::vector<git_oid> parent_ids(const git_commit* commit) {
    std::vector<git_oid> parents(git_commit_parentcount(commit));
    for (unsigned i = 0; i < parents.size(); ++i) parents[i] = *git_commit_parent_id(commit, i);
    return parents;
}

}  // namespace morvik::git
