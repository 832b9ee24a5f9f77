// Opening a repository's index.
#include "git/base/repository_index.hpp"

#include "git/base/git_error.hpp"

namespace morvik::git {

// Wraps the repository's index in a handle that holds its own counted reference, released when the
// handle goes.
Result<Index> repository_index(git_repository* repo) {
    git_index* raw = nullptr;
    if (int rc = git_repository_index(&raw, repo); rc < 0) return fail(take_git_error(rc).text());
    return Index{raw};
}

}  // namespace morvik::git
