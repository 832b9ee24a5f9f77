// The working diffs: HEAD's tree to the index (staged) and the index to the work folder
// (unstaged, untracked files included).
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "git/base/handles.hpp"
#include "git/base/head_tree.hpp"
#include "git/cache/refreshed_files.hpp"
#include "git/diffs/delta_patch.hpp"

namespace morvik::git {

// Files larger than this are binary in the working diffs: their content is never read as text.
constexpr std::uint64_t max_working_text_blob = 1'048'576;

enum class WorkingSide { Staged, Unstaged };

// Staged: HEAD's tree (none on an unborn branch) to the index, renames found. Unstaged: the index
// to the work folder with untracked files and their content, no rename detection, and no
// submodule (changed_gitlinks in work_folder_gitlinks.hpp tells which changed). `only_path`
// limits the unstaged diff to that one literal path (the staged diff needs every path to pair
// renames). `index`: the index to compare, else the repository's, read again when its file
// changed. Error: libgit2's text.
Result<Diff> working_diff(git_repository* repo, WorkingSide side,
                          const std::optional<std::string>& only_path = std::nullopt,
                          git_index* index = nullptr);

// The unstaged diff of these literal paths only (a folder stands for everything below it), as
// working_diff answers it for them, against `index` when given. Error: libgit2's text.
Result<Diff> unstaged_diff_of(git_repository* repo, const std::vector<std::string>& paths,
                              git_index* index = nullptr);

// The same, noting the tracked files it hashed and found as `index` holds them (a touched file
// with its content unchanged), for the stat data to be remembered (refreshed_files.hpp).
Result<Diff> unstaged_diff_noting(git_repository* repo, const std::vector<std::string>& paths,
                                  git_index* index, std::vector<UnchangedFile>& unchanged);

// Whether an unstaged diff made without noting hashed files it does not list (files found
// unchanged), as its count of hashed files tells.
bool hashed_unlisted_files(git_diff* diff);

// What the patches of the unstaged diff of `repo` are made with (diff_file_changes,
// file_rows_in_diff): its new side is the work folder.
WorkFolderDiff unstaged_work_folder(git_repository* repo);

}  // namespace morvik::git
