// The merge commands: a merge into a local branch, and the cancelling of a merge in progress,
// both followed up like every operation that can move HEAD.
#pragma once

#include <optional>
#include <string>

#include "app/app_state.hpp"
#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "git/changes/merge.hpp"

namespace morvik::commands {

// Claims the folder, merges, and follows a success up (a merge started with conflicts included).
Result<equiv::Outcome> run_merge_into(app::AppState& state, const std::string& path,
                                      const git::MergeRequest& request);

// Absent or null start_conflicts and no_ff count as false.
Result<equiv::Outcome> merge_into(app::AppState& state, const std::string& path,
                                  const std::optional<std::string>& target, const std::string& source,
                                  const std::string& author_name, const std::string& author_email,
                                  std::optional<bool> start_conflicts, std::optional<bool> no_ff);

Result<equiv::Outcome> run_abort_merge(app::AppState& state, const std::string& path);

Result<equiv::Outcome> abort_merge(app::AppState& state, const std::string& path);

}  // namespace morvik::commands
