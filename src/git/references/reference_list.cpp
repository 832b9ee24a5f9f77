// Every reference read in one walk of libgit2's reference iterator.
#include "git/references/reference_list.hpp"

namespace morvik::git {

// Collects the repository's references into owned handles in one pass of the iterator. The list is
// handed out only once the iterator reports its end; an error midway drops what was read, so
// callers never get a partial list.
std::optional<ReferenceList> ReferenceList::read(git_repository* repo) {
    git_reference_iterator* raw = nullptr;
    if (git_reference_iterator_new(&raw, repo) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    ReferenceIterator refs{raw};
    ReferenceList out;
    for (;;) {
        git_reference* next = nullptr;
        int rc = git_reference_next(&next, refs.get());
        if (rc == GIT_ITEROVER) return out;
        if (rc < 0) {
            git_error_clear();
            return std::nullopt;
        }
        out.refs_.emplace_back(next);
    }
}

}  // namespace morvik::git
