// A filtered path staged: the filter answers the entry, the engine writes it into the index.
#include "git/base/clean_filter.hpp"

#include "git/base/git_error.hpp"

namespace morvik::git {

Status stage_through(const CleanFilter& filter, git_repository* repo, git_index* index,
                     const std::string& path) {
    auto entry = filter.entry(repo, index, path);
    if (!entry) return fail(entry.error());
    if (int rc = git_index_add(index, entry->get()); rc < 0) return fail(take_git_error(rc).text());
    return {};
}

}  // namespace morvik::git
