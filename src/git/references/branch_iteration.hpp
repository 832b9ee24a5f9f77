// Walking a repository's local or remote-tracking branches with libgit2's branch iterator.
#pragma once

#include <git2.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/references/reference_list.hpp"

namespace morvik::git {

// How a failure of the iterator reads: each prefix goes before libgit2's text.
struct BranchWalkTexts {
    std::string_view cannot_list;  // creating the iterator, as "could not list branches: "
    std::string_view cannot_step;  // a step of it, as "could not read a branch: "
};

// Calls `each(git_reference*)`, answering Status, for every branch of the kind; the first failure,
// of the iterator or of `each`, ends the walk.
template <class Each>
Status for_each_branch(git_repository* repo, git_branch_t kind, BranchWalkTexts texts, Each each) {
    git_branch_iterator* raw = nullptr;
    if (int rc = git_branch_iterator_new(&raw, repo, kind); rc < 0)
        return fail(std::string(texts.cannot_list) + take_git_error(rc).text());
    BranchIterator branches{raw};
    for (;;) {
        git_reference* ref = nullptr;
        git_branch_t type;
        int rc = git_branch_next(&ref, &type, branches.get());
        if (rc == GIT_ITEROVER) return {};
        if (rc < 0) return fail(std::string(texts.cannot_step) + take_git_error(rc).text());
        Reference owned{ref};
        if (auto done = each(owned.get()); !done) return done;
    }
}

// The same over references read once where the caller read them (`refs`), else as above; the
// branch iterator keeps the names under refs/heads/ or refs/remotes/ of that same walk.
template <class Each>
Status for_each_branch(git_repository* repo, const ReferenceList* refs, git_branch_t kind,
                       BranchWalkTexts texts, Each each) {
    if (!refs || kind == GIT_BRANCH_ALL) return for_each_branch(repo, kind, texts, each);
    return refs->for_each_under(kind == GIT_BRANCH_LOCAL ? "refs/heads/" : "refs/remotes/", each);
}

// The branch's short name (main, origin/main) when libgit2 can read it and it is UTF-8 text.
inline std::optional<std::string> readable_branch_name(git_reference* branch) {
    const char* name = nullptr;
    if (git_branch_name(&name, branch) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    if (!is_valid_utf8(name)) return std::nullopt;
    return std::string(name);
}

}  // namespace morvik::git
