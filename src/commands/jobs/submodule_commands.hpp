// The submodule commands: the submodule table and the commits of one submodule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "git/work_tree/submodule_row.hpp"
#include "submodules/submodule_commits.hpp"

namespace morvik::commands {

Result<std::vector<git::SubmoduleRow>> list_submodules(const std::string& path);

// `limit` 200 when absent, clamped to 1..1000.
Result<std::vector<submodules::SubmoduleCommit>> submodule_commits(const std::string& path,
                                                                   const std::string& sub_path,
                                                                   std::optional<std::uint64_t> limit);

}  // namespace morvik::commands
