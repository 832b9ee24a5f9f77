// The changes panel's reading commands: the stashes and the kept references.
#pragma once

#include <string>
#include <vector>

#include "core/result.hpp"
#include "git/kept_list.hpp"
#include "git/stash_list.hpp"

namespace morvik::commands {

Result<std::vector<git::StashEntry>> list_stashes(const std::string& path);

Result<std::vector<git::KeptRef>> list_kept(const std::string& path);

}  // namespace morvik::commands
