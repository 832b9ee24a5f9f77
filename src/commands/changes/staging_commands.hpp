// The staging commands: staging, unstaging and the two discards, each a guarded operation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "core/result.hpp"
#include "equiv/outcome.hpp"

namespace morvik::commands {

// Each claims the folder, runs its engine operation and releases the claim; the answer is the
// engine's Outcome or error, or the claim's refusal.
Result<equiv::Outcome> stage_paths(app::AppState& state, const std::string& path,
                                   const std::vector<std::string>& paths);
Result<equiv::Outcome> unstage_paths(app::AppState& state, const std::string& path,
                                     const std::vector<std::string>& paths);
// No paths (absent or null) means every changed path.
Result<equiv::Outcome> discard_changes(app::AppState& state, const std::string& path,
                                       const std::optional<std::vector<std::string>>& paths);
Result<equiv::Outcome> discard_unstaged(app::AppState& state, const std::string& path,
                                        const std::optional<std::vector<std::string>>& paths);

}  // namespace morvik::commands
