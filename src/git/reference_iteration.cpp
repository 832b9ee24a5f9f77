// Peeling references to the commits they lead to.
#include "git/reference_iteration.hpp"

namespace morvik::git {

std::optional<git_oid> peeled_commit_id(git_reference* ref) {
    git_object* raw = nullptr;
    if (git_reference_peel(&raw, ref, GIT_OBJECT_COMMIT) < 0) {
        git_error_clear();  // not a failure of the caller: the reference is passed over
        return std::nullopt;
    }
    Object peeled{raw};
    return *git_object_id(peeled.get());
}

}  // namespace morvik::git
