// The submodule table of a repository: one row per submodule, nested ones after their parent.
#pragma once

#include <git2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "git/work_tree/submodule_row.hpp"

namespace morvik::git {

// Appends the rows of `repo`'s submodules and, depth first, of theirs. Never fails: what cannot be
// read makes a row "not_set_up" or leaves it out. The top call passes "" and 1.
void read_submodules(git_repository* repo, const std::string& prefix, std::uint32_t depth,
                     std::vector<SubmoduleRow>& rows);

// The rows of the repository at `path`. Errors: those of open_repo_at.
Result<std::vector<SubmoduleRow>> list_submodules(const std::string& path);

// The row with exactly this path, or null.
const SubmoduleRow* find_row(const std::vector<SubmoduleRow>& rows, const std::string& path);

}  // namespace morvik::git
