// Walking every reference of a repository with libgit2's reference iterator.
#pragma once

#include <git2.h>

#include <memory>
#include <optional>

#include "core/result.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/commits/commit_graph.hpp"
#include "git/commits/commit_node_cache.hpp"
#include "git/commits/packed_commits.hpp"

namespace morvik::git {

// Calls `each(git_reference*)`, answering Status, for every reference the iterator gives; the
// first failure, of the iterator (libgit2's text) or of `each`, ends the walk.
template <class Each>
Status for_each_reference_of(ReferenceIterator refs, Each each) {
    for (;;) {
        git_reference* next = nullptr;
        int rc = git_reference_next(&next, refs.get());
        if (rc == GIT_ITEROVER) return {};
        if (rc < 0) return fail(take_git_error(rc).text());
        Reference ref{next};
        if (auto done = each(ref.get()); !done) return done;
    }
}

// Every reference of the repository, in the iterator's order.
template <class Each>
Status for_each_reference(git_repository* repo, Each each) {
    git_reference_iterator* raw = nullptr;
    if (int rc = git_reference_iterator_new(&raw, repo); rc < 0) return fail(take_git_error(rc).text());
    return for_each_reference_of(ReferenceIterator{raw}, each);
}

// Every reference whose name matches libgit2's glob (its "*" also matches "/").
template <class Each>
Status for_each_reference_matching(git_repository* repo, const char* glob, Each each) {
    git_reference_iterator* raw = nullptr;
    if (int rc = git_reference_iterator_glob_new(&raw, repo, glob); rc < 0)
        return fail(take_git_error(rc).text());
    return for_each_reference_of(ReferenceIterator{raw}, each);
}

// The id of the commit the reference peels to; none for a tag of a tree or a broken reference.
std::optional<git_oid> peeled_commit_id(git_reference* ref);

// The same answers for many references, reading no object where it can: the peeled id git keeps
// on packed-refs' "^" lines, a commit the commit-graph or the cached commit nodes hold, else the
// type in the object's header; only an annotated tag git has not peeled (or a symbolic reference) is peeled
// through its objects.
class CommitPeeler {
public:
    explicit CommitPeeler(git_repository* repo, const CommitGraph* graph = nullptr)
        : repo_(repo), graph_(graph) {}
    std::optional<git_oid> commit_of(git_reference* ref);

private:
    std::optional<git_object_t> type_of(const git_oid& id);
    git_repository* repo_;
    const CommitGraph* graph_;
    std::optional<std::shared_ptr<const CommitNodesView>> cached_;  // looked up at the first need
    std::optional<PackedCommits> packs_;
    Odb odb_;
};

}  // namespace morvik::git
