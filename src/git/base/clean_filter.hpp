// A clean filter that staging hands regular files to (Git LFS keeps the content in its store and
// stages the pointer). The engine knows no filter of its own; its callers give it the one to use.
#pragma once

#include <git2.h>

#include <functional>
#include <string>

#include "core/result.hpp"

namespace morvik::git {

struct CleanFilter {
    // Whether the path's attributes send it through the filter.
    std::function<bool(git_repository* repo, const std::string& path)> routes;
    // Stages the filtered content of the path in the index (not written).
    std::function<Status(git_repository* repo, git_index* index, const std::string& path)> stage;
};

// No filter: every file is staged as it is (submodule records, for instance, never pass one).
inline CleanFilter no_clean_filter() {
    return {};
}

}  // namespace morvik::git
