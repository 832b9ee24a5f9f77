// Submodule names read from .gitmodules, the index and the configuration, then each looked up.
#include "git/work_tree/submodule_names.hpp"

#include <algorithm>
#include <set>
#include <string_view>

#include "git/base/oid_text.hpp"
#include "git/opening/index_cache_tree.hpp"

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
std::vector<std::string> index_gitlinks(git_index* index) {
    std::vector<std::string> paths;
    for (std::size_t i = 0, n = git_index_entrycount(index); i < n; ++i) {
        const git_index_entry* entry = git_index_get_byindex(index, i);
        if (entry && entry->mode == GIT_FILEMODE_COMMIT && git_index_entry_stage(entry) == 0)
            paths.emplace_back(entry->path);
    }
    return paths;
}

int collect_gitlink(const char* root, const git_tree_entry* entry, void* payload) {
    if (git_tree_entry_filemode(entry) == GIT_FILEMODE_COMMIT)
        static_cast<std::vector<std::string>*>(payload)->push_back(std::string(root) +
                                                                   git_tree_entry_name(entry));
    return 0;
}

// The gitlinks of HEAD's tree that the index may lack (a submodule removed and not yet committed,
// which git lists as deleted); none to look for when the index's cache-tree says it makes HEAD's
// tree, so that a clean repository's whole tree is not read here.
std::vector<std::string> head_only_gitlink_candidates(git_repository* repo, git_index* index) {
    std::vector<std::string> paths;
    git_object* raw = nullptr;
    if (git_revparse_single(&raw, repo, "HEAD^{tree}") < 0) {
        git_error_clear();
        return paths;
    }
    Object tree{raw};
    if (auto root = index_cache_tree_root(index); root && git_oid_equal(&*root, git_object_id(tree.get())))
        return paths;
    if (git_tree_walk(reinterpret_cast<git_tree*>(tree.get()), GIT_TREEWALK_PRE, collect_gitlink, &paths) < 0)
        git_error_clear();
    return paths;
}

// The gitlink paths of the index and of HEAD's tree.
std::vector<std::string> gitlink_paths(git_repository* repo) {
    git_index* raw = nullptr;
    if (git_repository_index(&raw, repo) < 0) {
        git_error_clear();
        return {};
    }
    Index index{raw};
    std::vector<std::string> paths = index_gitlinks(index.get());
    for (auto& path : head_only_gitlink_candidates(repo, index.get())) paths.push_back(std::move(path));
    return paths;
}

}  // namespace

// The names libgit2's listing gives, sorted as it sorts them, read without it: its listing
// matches the configuration with regular expressions whose match data it never frees. A
// submodule is named in .gitmodules by its path, else by the path of its gitlink in the index or
// in HEAD's tree; one that is only in the repository's configuration counts too.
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
    for (const std::string& path : gitlink_paths(repo))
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
