// Branch look-ups of the changing operations.
#include "git/references/branch_lookup.hpp"

#include <fmt/format.h>

#include "git/base/git_error.hpp"
#include "git/references/configured_upstreams.hpp"
#include "git/references/ref_names.hpp"

namespace morvik::git {

// The type decides how the name is read: "origin/main" is found as a remote-tracking branch with
// GIT_BRANCH_REMOTE. Every lookup failure gives the same text, whatever its cause.
Result<Reference> lookup_branch(git_repository* repo, const std::string& name, git_branch_t type) {
    git_reference* raw = nullptr;
    if (int rc = git_branch_lookup(&raw, repo, name.c_str(), type); rc < 0) {
        take_git_error(rc);
        return fail(fmt::format("no such branch: {}", name));
    }
    return Reference{raw};
}

// The branch stays the caller's; the returned Commit owns the peeled object, which the type asked
// for makes a commit and the cast valid.
Result<Commit> branch_commit(git_reference* branch) {
    git_object* raw = nullptr;
    if (int rc = git_reference_peel(&raw, branch, GIT_OBJECT_COMMIT); rc < 0)
        return fail(take_git_error(rc).message);
    return Commit{reinterpret_cast<git_commit*>(raw)};
}

// Read from the configuration: git_branch_upstream looks the remote up (configured_upstreams.hpp).
std::optional<std::string> upstream_name(git_reference* branch) {
    // The upstreams are read afresh on each call, so a caller going through many branches repeats
    // that work for each. A failed read and a branch without an upstream both give none.
    auto upstreams = BranchUpstreams::read(git_reference_owner(branch));
    if (!upstreams) return std::nullopt;
    Reference upstream = upstreams->upstream_of(branch);
    if (!upstream) return std::nullopt;
    return branch_name_of(std::move(upstream));
}

bool local_branch_exists(git_repository* repo, const std::string& name) {
    git_reference* raw = nullptr;
    if (git_branch_lookup(&raw, repo, name.c_str(), GIT_BRANCH_LOCAL) < 0) {
        git_error_clear();
        return false;
    }
    // A successful lookup hands over a reference that must be freed, even though just its
    // existence matters here.
    Reference found{raw};
    return true;
}

}  // namespace morvik::git
