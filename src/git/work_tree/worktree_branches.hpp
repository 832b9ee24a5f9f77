// Which worktree of a repository has a branch checked out.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "git/opening/worktree_info.hpp"

namespace morvik::git {

// Branch name to the display path of each other worktree (not the one at `path`) that has a
// branch checked out; empty when the worktrees cannot be listed.
std::map<std::string, std::string> branches_in_other_worktrees(const std::string& path);

// The same from rows list_worktrees gave for the folder.
std::map<std::string, std::string> branches_in_other_worktrees(const std::vector<WorktreeInfo>& rows);

// The display path of the first worktree, main folder first, on the branch; none also when the
// worktrees cannot be listed.
std::optional<std::string> worktree_of_branch(const std::string& path, const std::string& branch);

}  // namespace morvik::git
