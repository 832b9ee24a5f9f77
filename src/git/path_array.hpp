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

}  // namespace morvik::git
