// A clean filter that staging hands regular files to (Git LFS keeps the content in its store and
// stages the pointer). The engine knows no filter of its own; its callers give it the one to use.
#pragma once

#include <git2.h>

#include <functional>
#include <string>

#include "core/result.hpp"
#include "git/base/owned_index_entry.hpp"

namespace morvik::git {

struct CleanFilter {
    // Whether the path's attributes send it through the filter.
    std::function<bool(git_repository* repo, const std::string& path)> routes;
    // The index entry of the path's filtered content (its blob written), read against the index
    // as it stands; the engine adds it.
    std::function<Result<OwnedIndexEntry>(git_repository* repo, git_index* index, const std::string& path)>
        entry;
};

// No filter: every file is staged as it is (submodule records, for instance, never pass one).
inline CleanFilter no_clean_filter() {
    return {};
}

// The filter's entry for the path added to the index (not written). Errors: the filter's, and
// libgit2's text when the entry cannot be added.
Status stage_through(const CleanFilter& filter, git_repository* repo, git_index* index,
                     const std::string& path);

}  // namespace morvik::git
