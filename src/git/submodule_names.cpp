// Submodule names read from .gitmodules, the index and the configuration, then each looked up.
#include "git/submodule_names.hpp"

#include <algorithm>
#include <set>
#include <string_view>

#include "git/oid_text.hpp"

namespace morvik::git {
namespace {

// The middle of "submodule.{name}.{key}", or none.
std::optional<std::string> submodule_key(std::string_view entry, std::string_view key) {
    constexpr std::string_view prefix = "submodule.";
    if (entry.size() <= prefix.size() + key.size() + 1 || !entry.starts_with(prefix) ||
        !entry.ends_with(key) || entry[entry.size() - key.size() - 1] != '.')
        return std::nullopt;
    return std::string(entry.substr(prefix.size(), entry.size() - prefix.size() - key.size() - 1));
}

// Calls each(name, value) for the configuration's entries, in order, with a plain iterator.
template <class Each>
bool each_entry(git_config* config, Each each) {
    git_config_iterator* raw = nullptr;
    if (git_config_iterator_new(&raw, config) < 0) return false;
    ConfigIterator iterator{raw};
    git_config_entry* entry = nullptr;
    int rc = 0;
    while ((rc = git_config_next(&entry, iterator.get())) == 0)
        each(entry->name, entry->value ? entry->value : "");
    return rc == GIT_ITEROVER;
}

// The paths of the gitlinks (submodule commits) of the index.
std::vector<std::string> index_gitlinks(git_repository* repo) {
    std::vector<std::string> paths;
    git_index* raw = nullptr;
    if (git_repository_index(&raw, repo) < 0) return paths;
    Index index{raw};
    for (std::size_t i = 0, n = git_index_entrycount(index.get()); i < n; ++i) {
        const git_index_entry* entry = git_index_get_byindex(index.get(), i);
        if (entry && entry->mode == GIT_FILEMODE_COMMIT && git_index_entry_stage(entry) == 0)
            paths.emplace_back(entry->path);
    }
    return paths;
}

}  // namespace

// The names libgit2's listing gives, sorted as it sorts them, read without it: its listing
// matches the configuration with regular expressions whose match data it never frees. A
// submodule is named in .gitmodules by its path, else by the path of its gitlink in the index;
// one that is only in the repository's configuration counts too.
std::optional<std::vector<std::string>> submodule_names(git_repository* repo) {
    std::set<std::string> names;
    std::set<std::string> named_paths;
    if (const char* workdir = git_repository_workdir(repo)) {
        const std::string modules = std::string(workdir) + ".gitmodules";
        git_config* raw = nullptr;
        if (git_config_open_ondisk(&raw, modules.c_str()) == 0) {
            Config config{raw};
            each_entry(config.get(), [&](std::string_view entry, std::string_view value) {
                if (auto name = submodule_key(entry, "path")) {
                    names.insert(*name);
                    named_paths.insert(std::string(value));
                }
            });
        }
        git_error_clear();
    }
    for (const std::string& path : index_gitlinks(repo))
        if (!named_paths.contains(path)) names.insert(path);
    git_config* raw = nullptr;
    if (git_repository_config_snapshot(&raw, repo) < 0) return std::nullopt;
    Config config{raw};
    if (!each_entry(config.get(), [&](std::string_view entry, std::string_view) {
            if (auto name = submodule_key(entry, "url")) names.insert(*name);
        }))
        return std::nullopt;
    git_error_clear();
    return std::vector<std::string>(names.begin(), names.end());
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
