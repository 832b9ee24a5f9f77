// Submodule names are collected first, so no libgit2 call runs inside its iteration.
#include "git/submodule_names.hpp"

#include <algorithm>

#include "git/oid_text.hpp"

namespace morvik::git {
namespace {

int collect_name(git_submodule*, const char* name, void* payload) {
    static_cast<std::vector<std::string>*>(payload)->emplace_back(name);
    return 0;
}

}  // namespace

std::optional<std::vector<std::string>> submodule_names(git_repository* repo) {
    std::vector<std::string> names;
    if (git_submodule_foreach(repo, collect_name, &names) < 0) return std::nullopt;
    return names;
}

std::optional<Submodule> lookup_submodule(git_repository* repo, const std::string& name) {
    git_submodule* found = nullptr;
    if (git_submodule_lookup(&found, repo, name.c_str()) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return Submodule{found};
}

std::string full_submodule_path(const std::string& prefix, git_submodule* submodule) {
    std::string path = git_submodule_path(submodule);
    std::replace(path.begin(), path.end(), '\\', '/');
    return prefix + path;
}

std::string short_commit(const git_oid* oid) {
    return oid ? oid_text(*oid).substr(0, 7) : std::string{};
}

}  // namespace morvik::git
