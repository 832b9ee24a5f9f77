// A submodule's state as libgit2's diff reads it (its ignore setting, its HEAD, its own changes),
// with its own diffs made the same way, so that nested submodules stay off libgit2's look-ups too.
#include "git/work_tree/work_folder_gitlinks.hpp"

#include <sys/stat.h>

#include <map>
#include <string_view>

#include "core/unicode_text.hpp"
#include "git/base/handles.hpp"
#include "git/base/read_head.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

// A submodule folder leading back to a parent must not make the reading endless.
constexpr int deepest_submodule = 16;

// Declared ahead because the reading is recursive: has_own_changes calls this for a submodule's
// own gitlinks, and this comes back to has_own_changes through changed_gitlink. depth grows by one
// on each round, which is what ends it.
int changed_gitlinks_under(git_repository* repo, git_index* index, const std::vector<std::string>& paths,
                           int depth, std::vector<ChangedGitlink>* found);

// An empty list lets every path through. "libs/" matches "libs/a" and also "libs" itself, since a
// gitlink's index path has no trailing slash, but not "libs2/a"; "libs" without the slash matches
// only that exact path.
bool is_listed(std::string_view path, const std::vector<std::string>& paths) {
    if (paths.empty()) return true;
    for (std::string_view listed : paths) {
        if (listed == path) return true;
        if (listed.ends_with('/') &&
            (path.starts_with(listed) || listed.substr(0, listed.size() - 1) == path))
            return true;
    }
    return false;
}

// None means the key could not be read; a key written without a value gives "" instead, which
// ignore_of turns into GIT_SUBMODULE_IGNORE_NONE.
std::optional<std::string> config_text(git_config* config, const char* key) {
    git_config_entry* raw = nullptr;
    if (git_config_get_entry(&raw, config, key) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    ConfigEntry entry{raw};
    return std::string(entry->value ? entry->value : "");
}

// libgit2's reading of an ignore value; an unknown one counts as none.
git_submodule_ignore_t ignore_of(const std::string& value) {
    if (value == "all") return GIT_SUBMODULE_IGNORE_ALL;
    if (value == "dirty") return GIT_SUBMODULE_IGNORE_DIRTY;
    if (value == "untracked") return GIT_SUBMODULE_IGNORE_UNTRACKED;
    return GIT_SUBMODULE_IGNORE_NONE;
}

// The "ignore" of each submodule path in .gitmodules (libgit2 1.5.1 reads it there alone), with
// a plain walk of its entries.
std::map<std::string, git_submodule_ignore_t> ignores_by_path(git_repository* repo) {
    std::map<std::string, git_submodule_ignore_t> out;
    const char* work = git_repository_workdir(repo);
    git_config* raw = nullptr;
    // work is null for a bare repository, so it is tested before a string is built from it. An
    // empty map leaves each submodule at the default, GIT_SUBMODULE_IGNORE_NONE.
    if (!work || git_config_open_ondisk(&raw, (std::string(work) + ".gitmodules").c_str()) < 0) {
        git_error_clear();
        return out;
    }
    Config config{raw};
    git_config_iterator* iterator_raw = nullptr;
    if (git_config_iterator_new(&iterator_raw, config.get()) < 0) {
        git_error_clear();
        return out;
    }
    ConfigIterator entries{iterator_raw};
    std::map<std::string, std::string> path_of, ignore_of_name;
    git_config_entry* entry = nullptr;
    while (git_config_next(&entry, entries.get()) == 0) {
        std::string_view name = entry->name;
        if (!name.starts_with("submodule.") || !entry->value) continue;
        // The last dot ends the name, because a submodule's name may hold dots itself:
        // "submodule.libs/a.b.path" gives "libs/a.b" and "path". The check below drops
        // "submodule.path" (dot at 9) and an empty name (dot at 10), so the length dot - 10 cannot
        // wrap around.
        std::size_t dot = name.rfind('.');
        if (dot <= std::string_view("submodule.").size()) continue;
        std::string submodule(name.substr(10, dot - 10));
        std::string_view key = name.substr(dot + 1);
        if (key == "path") path_of[submodule] = entry->value;
        if (key == "ignore") ignore_of_name[submodule] = entry->value;
    }
    git_error_clear();
    // Joined only after the walk, since "ignore" may stand before "path" in a section. The result
    // is keyed by path, as index entries know nothing of submodule names; a submodule without an
    // "ignore" gets no entry.
    for (const auto& [submodule, path] : path_of)
        if (auto ignore = ignore_of_name.find(submodule); ignore != ignore_of_name.end())
            out[path] = ignore_of(ignore->second);
    return out;
}

// "diff.ignoreSubmodules", which stands above every submodule's own setting.
std::optional<git_submodule_ignore_t> diff_ignore(git_repository* repo) {
    git_config* raw = nullptr;
    if (git_repository_config_snapshot(&raw, repo) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    Config config{raw};
    auto value = config_text(config.get(), "diff.ignoreSubmodules");
    // Unset and "none" differ here: unset lets the .gitmodules settings count, while "none" is
    // returned as a value and overrides them.
    if (!value) return std::nullopt;
    return ignore_of(*value);
}

// Staged changes, unstaged ones (untracked files too for `ignore` none), or a changed submodule of
// its own, as libgit2's status of a submodule looks for them.
bool has_own_changes(git_repository* sub, git_submodule_ignore_t ignore, int depth) {
    git_index* index_raw = nullptr;
    if (git_repository_index(&index_raw, sub) < 0) {
        git_error_clear();
        return false;
    }
    Index index{index_raw};
    git_diff_options options;
    git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
    // Keeps both diffs below away from libgit2's submodule look-ups; the call at the end reads the
    // nested gitlinks instead.
    options.flags = GIT_DIFF_IGNORE_SUBMODULES;
    if (ignore == GIT_SUBMODULE_IGNORE_NONE) options.flags |= GIT_DIFF_INCLUDE_UNTRACKED;
    git_object* tree_raw = nullptr;
    // Fails in a repository without a commit. The staged comparison is then skipped, and the work
    // folder is still compared with the index.
    if (git_revparse_single(&tree_raw, sub, "HEAD^{tree}") == 0) {
        Object tree{tree_raw};
        git_diff* raw = nullptr;
        if (git_diff_tree_to_index(&raw, sub, reinterpret_cast<git_tree*>(tree.get()), index.get(),
                                   &options) == 0) {
            Diff staged{raw};
            if (git_diff_num_deltas(staged.get()) > 0) return true;
        }
    }
    git_error_clear();
    git_diff* raw = nullptr;
    if (git_diff_index_to_workdir(&raw, sub, index.get(), &options) < 0) {
        git_error_clear();
        return false;
    }
    Diff unstaged{raw};
    if (git_diff_num_deltas(unstaged.get()) > 0) return true;
    // The empty path list takes in every gitlink, and the null list makes the count stop at the
    // first changed one.
    return changed_gitlinks_under(sub, index.get(), {}, depth + 1, nullptr) > 0;
}

// The gitlink's state, or none when libgit2's diff finds it unchanged.
std::optional<ChangedGitlink> changed_gitlink(git_repository* repo, const git_index_entry& entry,
                                              git_submodule_ignore_t ignore, int depth) {
    if (ignore == GIT_SUBMODULE_IGNORE_ALL) return std::nullopt;
    // libgit2 ends the work folder's path with "/", so the entry's path can follow directly. The
    // caller has already ruled out a null work folder.
    const std::string folder = std::string(git_repository_workdir(repo)) + entry.path;
    struct stat info {};
    // stat follows a link to a folder. The lstat below asks only whether ".git" exists, as it may
    // be a file or a folder.
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    if (::lstat((folder + "/.git").c_str(), &info) != 0) return std::nullopt;  // not set up
    // Built before the submodule is opened, so that one that cannot be opened is still reported as
    // changed, with checked_out left empty.
    ChangedGitlink gitlink{entry.path, entry.id, std::nullopt};
    auto sub = open_git_folder(folder);
    if (!sub) return gitlink;  // libgit2 finds no HEAD in it
    gitlink.checked_out = head_target(sub->get());
    // Another commit counts as changed even under "dirty" or "untracked"; those settings only
    // limit the look inside, which matters once the commits agree.
    if (!gitlink.checked_out || !git_oid_equal(&*gitlink.checked_out, &entry.id)) return gitlink;
    // "dirty" ends the reading here. At depth 16 the commits have still been compared, but changes
    // inside are no longer looked for and the gitlink counts as unchanged.
    bool looks_inside = ignore == GIT_SUBMODULE_IGNORE_NONE || ignore == GIT_SUBMODULE_IGNORE_UNTRACKED;
    if (looks_inside && depth < deepest_submodule && has_own_changes(sub->get(), ignore, depth))
        return gitlink;
    return std::nullopt;
}

// Counts the changed gitlinks, and lists them when `found` is given.
int changed_gitlinks_under(git_repository* repo, git_index* index, const std::vector<std::string>& paths,
                           int depth, std::vector<ChangedGitlink>* found) {
    if (!git_repository_workdir(repo)) return 0;
    // Both settings are read at the first gitlink that needs them and kept for the rest of the
    // loop, so an index without gitlinks reads no configuration. In over_all the outer optional
    // says whether it was read, the inner one whether it is set.
    std::optional<std::map<std::string, git_submodule_ignore_t>> ignores;
    std::optional<std::optional<git_submodule_ignore_t>> over_all;
    int count = 0;
    for (std::size_t i = 0, n = git_index_entrycount(index); i < n; ++i) {
        const git_index_entry* entry = git_index_get_byindex(index, i);
        if (entry->mode != GIT_FILEMODE_COMMIT || git_index_entry_stage(entry) != 0) continue;
        if ((entry->flags & GIT_INDEX_ENTRY_VALID) || (entry->flags_extended & GIT_INDEX_ENTRY_SKIP_WORKTREE))
            continue;
        if (!is_listed(entry->path, paths)) continue;
        if (!over_all) over_all = diff_ignore(repo);
        git_submodule_ignore_t ignore = GIT_SUBMODULE_IGNORE_NONE;
        if (*over_all) {
            ignore = **over_all;
        } else {
            // .gitmodules is reached only when "diff.ignoreSubmodules" is unset.
            if (!ignores) ignores = ignores_by_path(repo);
            if (auto set = ignores->find(entry->path); set != ignores->end()) ignore = set->second;
        }
        auto changed = changed_gitlink(repo, *entry, ignore, depth);
        if (!changed) continue;
        ++count;
        if (!found) return count;  // one is enough to know
        found->push_back(std::move(*changed));
    }
    return count;
}

}  // namespace

std::vector<ChangedGitlink> changed_gitlinks(git_repository* repo, git_index* index,
                                             const std::vector<std::string>& paths) {
    std::vector<ChangedGitlink> found;
    Index own;
    if (!index) {
        git_index* raw = nullptr;
        if (git_repository_index(&raw, repo) < 0) {
            git_error_clear();
            return found;
        }
        // own frees the index opened here on return; an index passed in stays the caller's. An
        // index that cannot be opened gives the same empty list as no changes.
        own.reset(raw);
        index = own.get();
    }
    changed_gitlinks_under(repo, index, paths, 0, &found);
    return found;
}

// The submodule's own "ignore" setting is not consulted, so untracked files count; submodules
// nested in it still follow the settings found in this repository.
bool submodule_has_own_changes(git_repository* submodule) {
    return has_own_changes(submodule, GIT_SUBMODULE_IGNORE_NONE, 0);
}

FileChange gitlink_change(const ChangedGitlink& gitlink) {
    return FileChange{replace_invalid_utf8(gitlink.path), std::nullopt, FileStatus::Modified, 1, 1, true};
}

}  // namespace morvik::git
