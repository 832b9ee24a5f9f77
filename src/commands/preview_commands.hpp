// The previews shown before a merge, a reset or a branch clean-up.
#pragma once

#include <string>

#include "core/result.hpp"
#include "git/cleanup_plan.hpp"

namespace morvik::commands {

Result<git::CleanupPlan> cleanup_plan(const std::string& path);

}  // namespace morvik::commands
