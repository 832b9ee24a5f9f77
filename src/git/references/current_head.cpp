// HEAD as the snapshot and the status summary read it.
#include "git/references/current_head.hpp"

#include "core/unicode_text.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"

namespace morvik::git {

// Asks libgit2 what HEAD resolves to, either to report its branch and commit or to keep its full
// name for comparing many branches. A HEAD that cannot be resolved clears libgit2's error and
// leaves the values empty, so callers see no failure.
CurrentHead current_head(git_repository* repo) {
    git_reference* raw = nullptr;
    if (git_repository_head(&raw, repo) < 0) {
        git_error_clear();
        return {};
    }
    Reference head{raw};
    CurrentHead out;
    if (git_reference_is_branch(head.get()))
        if (const char* name = git_reference_shorthand(head.get()); is_valid_utf8(name)) out.branch = name;
    if (const git_oid* target = git_reference_target(head.get())) out.commit = oid_text(*target);
    return out;
}

HeadBranch::HeadBranch(git_repository* repo) {
    git_reference* raw = nullptr;
    if (git_repository_head(&raw, repo) < 0) {
        git_error_clear();
        return;
    }
    Reference head{raw};
    resolved_ = git_reference_name(head.get());
}

bool HeadBranch::is(git_reference* branch) const {
    // An empty resolved name equals no string, so the answer is false for every branch when HEAD
    // could not be read.
    return git_reference_is_branch(branch) && resolved_ == git_reference_name(branch);
}

}  // namespace morvik::git
