// Reading HEAD's branch and commit.
#include "git/base/read_head.hpp"

#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"

namespace morvik::git {

// Reads HEAD at two depths: one function resolves the reference and peels it to an owned commit,
// the other stops at the id. Both clear libgit2's error when HEAD does not resolve.
Result<HeadCommit> read_head(git_repository* repo) {
    git_reference* raw = nullptr;
    if (git_repository_head(&raw, repo) < 0) {
        git_error_clear();
        return fail("this repository has no commits yet");
    }
    Reference head{raw};
    HeadCommit out;
    // A detached HEAD is no branch, so the name stays empty while the commit is still read.
    if (git_reference_is_branch(head.get()))
        if (const char* name = git_reference_shorthand(head.get()); is_valid_utf8(name)) out.branch = name;
    git_object* peeled = nullptr;
    if (int rc = git_reference_peel(&peeled, head.get(), GIT_OBJECT_COMMIT); rc < 0)
        return fail(take_git_error(rc).text());
    out.commit = Commit{reinterpret_cast<git_commit*>(peeled)};
    return out;
}

std::optional<git_oid> head_target(git_repository* repo) {
    git_oid id;
    if (git_reference_name_to_id(&id, repo, "HEAD") < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return id;
}

}  // namespace morvik::git
