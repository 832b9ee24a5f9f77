// The submodule commands: the submodule table and the commits of one submodule.
#pragma once

#include <string>
#include <vector>

#include "core/result.hpp"
#include "submodules/submodule_row.hpp"

namespace morvik::commands {

Result<std::vector<submodules::SubmoduleRow>> list_submodules(const std::string& path);

}  // namespace morvik::commands
