// Reading HEAD the one way every operation that starts from HEAD's commit reads it.
#include "git/read_head.hpp"

#include "core/unicode_text.hpp"
#include "git/git_error.hpp"

namespace morvik::git {

Result<HeadState> read_head(git_repository* repo) {
    git_reference* raw = nullptr;
    // This follows a symbolic HEAD to the branch it names, so the reference tested below is
    // refs/heads/main, say, and not HEAD itself.
    if (int rc = git_repository_head(&raw, repo); rc < 0) {
        take_git_error(rc);
        return fail("this repository has no commits yet");
    }
    Reference head{raw};
    HeadState state;
    if (git_reference_is_branch(head.get()))
        if (const char* name = git_reference_shorthand(head.get()); name && is_valid_utf8(name))
            state.branch = name;
    git_object* peeled = nullptr;
    if (int rc = git_reference_peel(&peeled, head.get(), GIT_OBJECT_COMMIT); rc < 0)
        return fail(take_git_error(rc).text());
    // The cast holds because the peel asked for GIT_OBJECT_COMMIT; the Commit takes over the
    // object.
    state.commit = Commit{reinterpret_cast<git_commit*>(peeled)};
    return state;
}

}  // namespace morvik::git
