// Submodule names are collected first, so no libgit2 call runs inside its iteration.
#include "git/submodule_names.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "git/oid_text.hpp"
#include "git/work_tree_scan.hpp"

namespace morvik::git {
namespace {

int collect_name(git_submodule*, const char* name, void* payload) {
    static_cast<std::vector<std::string>*>(payload)->emplace_back(name);
    return 0;
}

bool has_submodule_config(git_repository* repo) {
    git_config* raw_config = nullptr;
    if (git_repository_config_snapshot(&raw_config, repo) < 0) return true;
    Config config{raw_config};
    // A plain iteration: libgit2's glob iterators compile a regular expression, whose memory leaks.
    git_config_iterator* raw = nullptr;
    if (git_config_iterator_new(&raw, config.get()) < 0) return true;
    ConfigIterator entries{raw};
    git_config_entry* entry = nullptr;
    while (git_config_next(&entry, entries.get()) == 0)
        if (std::string_view{entry->name}.starts_with("submodule.")) return true;
    return false;
}

bool index_has_submodules(git_repository* repo) {
    git_index* raw = nullptr;
    if (git_repository_index(&raw, repo) < 0) return true;
    Index index{raw};
    if (git_index_get_bypath(index.get(), ".gitmodules", 0)) return true;
    for (std::size_t i = 0; i < git_index_entrycount(index.get()); ++i)
        if (git_index_get_byindex(index.get(), i)->mode == GIT_FILEMODE_COMMIT) return true;
    // libgit2 also walks HEAD's whole tree for them: one the index holds as it is needs no walk.
    return !index_writes_head_tree(repo, index.get());
}

// libgit2's listing reads .gitmodules, the configuration, the index and HEAD's whole tree; a
// work tree where none of them can name one (the usual repository) skips it.
bool may_have_submodules(git_repository* repo) {
    const char* work = git_repository_workdir(repo);
    if (!work) return true;
    struct stat info {};
    if (::lstat((std::string{work} + ".gitmodules").c_str(), &info) == 0) return true;
    const bool found = has_submodule_config(repo) || index_has_submodules(repo);
    git_error_clear();
    return found;
}

}  // namespace

std::optional<std::vector<std::string>> submodule_names(git_repository* repo) {
    std::vector<std::string> names;
    if (!may_have_submodules(repo)) return names;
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
