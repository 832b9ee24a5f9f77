// Which worktree of a repository has a branch checked out.
#include "git/work_tree/worktree_branches.hpp"

#include "git/work_tree/list_worktrees.hpp"

namespace morvik::git {

// Answers which worktree holds a branch from the rows of list_worktrees, which is told to skip
// changed files because only branch, path and the current mark are read here.
std::map<std::string, std::string> branches_in_other_worktrees(const std::string& path) {
    auto rows = list_worktrees(path, ChangedFiles::Skip);
    if (!rows) return {};
    return branches_in_other_worktrees(*rows);
}

std::map<std::string, std::string> branches_in_other_worktrees(const std::vector<WorktreeInfo>& rows) {
    std::map<std::string, std::string> out;
    // Rows without a branch are passed over; if two rows name the same branch, emplace keeps the
    // first path.
    for (const auto& row : rows)
        if (!row.is_current && row.branch) out.emplace(*row.branch, row.path);
    return out;
}

std::optional<std::string> worktree_of_branch(const std::string& path, const std::string& branch) {
    auto rows = list_worktrees(path, ChangedFiles::Skip);
    if (!rows) return std::nullopt;
    for (const auto& row : *rows)
        if (row.branch == branch) return row.path;
    return std::nullopt;
}

}  // namespace morvik::git
