// Worktree paths: the same-path test, their display and relative forms, the main working
// folder and the default folder of a new worktree.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>

#include "core/result.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {

// The path as text with trailing "/" removed. Compared case-sensitively: Linux folders differ by
// letter case.
std::string normalized_path_key(const std::filesystem::path& path);

// Whether the two paths name the same folder by their keys.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// The folder's key with symbolic links, "." and ".." resolved, so that every spelling of one
// folder gives one key; the plain key when the path cannot be resolved.
std::string resolved_folder_key(const std::filesystem::path& path);

// The path as shown: native text (invalid UTF-8 replaced), trailing "/" removed.
std::string worktree_display_path(const std::filesystem::path& path);

// The path with the repository's folder taken off its front when that leaves something, else
// the whole path.
std::string worktree_relative_text(const std::filesystem::path& path, const std::filesystem::path& repo);

// The main working folder of the repository, also when `repo` is a linked worktree: the working
// folder of the repository at its common git folder. Errors: libgit2's message when that cannot be
// opened, "a bare repository has no working folder".
Result<std::string> repository_work_folder(git_repository* repo);

// Opens a folder with the generated configuration attached. Error: libgit2's message.
Result<Repository> open_folder(const std::string& folder);

// The repository at `path` (open_repo_at's errors), then its main working folder, opened.
struct MainRepository {
    std::string folder;
    Repository repo;
};
Result<MainRepository> open_main_repository(const std::string& path);

// {main folder}/.worktrees/{branch with every "/" and "\" made "-"}.
std::filesystem::path worktree_folder_for(const std::filesystem::path& main_folder,
                                          const std::string& branch);

}  // namespace morvik::git
