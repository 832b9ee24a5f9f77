// A list of paths lent to libgit2 as a git_strarray, which libgit2 reads without changing.
#pragma once

#include <git2.h>

#include <string>
#include <vector>

namespace morvik::git {

struct PathArray {
    std::vector<char*> pointers;
    git_strarray raw{};
    // Borrows the texts: the paths must outlive the array.
    explicit PathArray(const std::vector<std::string>& paths) {
        for (const auto& p : paths) pointers.push_back(const_cast<char*>(p.c_str()));
        raw = {pointers.data(), pointers.size()};
    }
    PathArray(const PathArray&) = delete;
    PathArray& operator=(const PathArray&) = delete;
};

// The checkout looks at these exact paths alone (no patterns); with none it looks everywhere.
inline void limit_checkout(git_checkout_options& options, const PathArray& paths) {
    if (paths.pointers.empty()) return;
    options.paths = paths.raw;
    options.checkout_strategy |= GIT_CHECKOUT_DISABLE_PATHSPEC_MATCH;
}

}  // namespace morvik::git
