// Peeling HEAD to its tree.
#include "git/base/head_tree.hpp"

namespace morvik::git {

// Follows HEAD to a reference and peels that to a tree; either step failing clears libgit2's error
// and gives an empty handle, leaving callers nothing to report.
Tree head_tree(git_repository* repo) {
    git_reference* head_raw = nullptr;
    if (git_repository_head(&head_raw, repo) < 0) {
        git_error_clear();
        return nullptr;
    }
    Reference head{head_raw};
    git_object* tree = nullptr;
    if (git_reference_peel(&tree, head.get(), GIT_OBJECT_TREE) < 0) {
        git_error_clear();
        return nullptr;
    }
    return Tree{reinterpret_cast<git_tree*>(tree)};
}

}  // namespace morvik::git
