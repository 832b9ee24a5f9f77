// What an align run reads of the submodule rows and the repositories: the order of the steps, a
// row's children, the commit a repository's HEAD stands at and the one its HEAD tree records.
#pragma once

#include <git2.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "git/base/handles.hpp"
#include "git/base/head_tree.hpp"
#include "git/work_tree/submodule_row.hpp"

namespace morvik::submodules {

// By depth, greatest first; rows of one depth keep the listing's order.
std::vector<git::SubmoduleRow> sort_submodules_deepest_first(std::vector<git::SubmoduleRow> rows);

// The rows whose nearest enclosing row is `parent`, in the listing's order.
std::vector<git::SubmoduleRow> collect_child_submodules(const std::vector<git::SubmoduleRow>& rows,
                                                        const git::SubmoduleRow& parent);

// Whether some row lies inside this one.
bool encloses_any(const std::vector<git::SubmoduleRow>& rows, const git::SubmoduleRow& row);

// The commit the local branch points at; none when there is no such branch or it has no target.
std::optional<git_oid> local_branch_tip(git_repository* repo, const std::string& branch);

// The full id HEAD points at in the repository at `folder`; none when it does not open or HEAD
// cannot be read.
std::optional<std::string> head_commit_at(const std::string& folder);

// The id the tree records at `path`; none without a tree or an entry.
std::optional<std::string> recorded_at(const git::Tree& tree, const std::string& path);

// Of the paths (inside `folder`), those the run moved whose checked-out commit is not what the
// tree records: `moved` holds the full paths from the top repository, `prefix` is the folder's
// path from there ("" for the repository itself).
std::vector<std::string> retain_moved_submodules(const std::string& folder, const git::Tree& tree,
                                                 const std::vector<std::string>& inner_paths,
                                                 const std::string& prefix,
                                                 const std::set<std::string>& moved);

}  // namespace morvik::submodules
