// The previews shown before a merge, a reset or a branch clean-up.
#pragma once

#include <optional>
#include <string>

#include "core/result.hpp"
#include "git/changes/cleanup_plan.hpp"
#include "git/changes/merge_preview.hpp"
#include "git/changes/reset_preview.hpp"

namespace morvik::commands {

Result<git::CleanupPlan> cleanup_plan(const std::string& path);

// `target` absent or null merges into the branch checked out in the repository.
Result<git::MergePreview> merge_preview(const std::string& path, const std::optional<std::string>& target,
                                        const std::string& source);

Result<git::ResetPreview> reset_preview(const std::string& path, const std::string& id);

}  // namespace morvik::commands
