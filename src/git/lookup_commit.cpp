// Commit look-ups.
#include "git/lookup_commit.hpp"

#include "git/git_error.hpp"

namespace morvik::git {

// Wraps libgit2's raw commit in an owning handle, turning a failed look-up into an error with its
// text.
Result<Commit> lookup_commit(git_repository* repo, const git_oid& id) {
    git_commit* raw = nullptr;
    if (int rc = git_commit_lookup(&raw, repo, &id); rc < 0) return fail(take_git_error(rc).text());
    return Commit{raw};
}

}  // namespace morvik::git
