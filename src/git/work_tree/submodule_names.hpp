// Listing one repository's submodules by name, and their paths as the rows write them.
#pragma once

#include <git2.h>

#include <optional>
#include <string>
#include <vector>

#include "git/base/handles.hpp"

namespace morvik::git {

// The names libgit2's listing gives, sorted by name, without its leaking listing; none when the
// configuration cannot be read.
std::optional<std::vector<std::string>> submodule_names(git_repository* repo);

// The submodule of that name; none when libgit2 cannot look it up.
std::optional<Submodule> lookup_submodule(git_repository* repo, const std::string& name);

// prefix + the submodule's path with every "\" made "/".
std::string full_submodule_path(const std::string& prefix, git_submodule* submodule);

// The first seven hexadecimal digits, or "" without a commit.
std::string short_commit(const git_oid* oid);

// Calls each(submodule, name, full path) for every submodule that can be looked up, by name;
// nothing when listing fails.
template <class Each>
void for_each_submodule(git_repository* repo, const std::string& prefix, Each each) {
    auto names = submodule_names(repo);
    if (!names) return;
    for (const std::string& name : *names) {
        auto found = lookup_submodule(repo, name);
        if (!found) continue;
        each(found->get(), name, full_submodule_path(prefix, found->get()));
    }
}

}  // namespace morvik::git
