// Walking every reference of a repository with libgit2's reference iterator.
#pragma once

#include <git2.h>

#include <optional>

#include "core/result.hpp"
#include "git/git_error.hpp"
#include "git/handles.hpp"

namespace morvik::git {

// Calls `each(git_reference*)`, answering Status, for every reference the iterator gives, in
// its order; the first failure, of the iterator (libgit2's text) or of `each`, ends the walk.
template <class Each>
Status walk_references(ReferenceIterator refs, Each each) {
    for (;;) {
        git_reference* next = nullptr;
        int rc = git_reference_next(&next, refs.get());
        if (rc == GIT_ITEROVER) return {};
        if (rc < 0) return fail(take_git_error(rc).text());
        Reference ref{next};
        if (auto done = each(ref.get()); !done) return done;
    }
}

// walk_references over every reference of the repository.
template <class Each>
Status for_each_reference(git_repository* repo, Each each) {
    git_reference_iterator* raw = nullptr;
    if (int rc = git_reference_iterator_new(&raw, repo); rc < 0) return fail(take_git_error(rc).text());
    return walk_references(ReferenceIterator{raw}, std::move(each));
}

// walk_references over the references matching libgit2's glob (its star also matches "/").
template <class Each>
Status for_each_reference_matching(git_repository* repo, const char* glob, Each each) {
    git_reference_iterator* raw = nullptr;
    if (int rc = git_reference_iterator_glob_new(&raw, repo, glob); rc < 0)
        return fail(take_git_error(rc).text());
    return walk_references(ReferenceIterator{raw}, std::move(each));
}

// The id of the commit the reference peels to; none for a tag of a tree or a broken reference.
std::optional<git_oid> peeled_commit_id(git_reference* ref);

}  // namespace morvik::git
