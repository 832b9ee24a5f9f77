// The cherry-pick and revert commands, followed up like every operation that moves HEAD.
#pragma once

#include <string>

#include "app/app_state.hpp"
#include "core/result.hpp"
#include "equiv/outcome.hpp"

namespace morvik::commands {

// Each claims the folder, runs the engine's operation and follows a success up.
Result<equiv::Outcome> run_cherry_pick(app::AppState& state, const std::string& path, const std::string& id,
                                       const std::string& author_name, const std::string& author_email);
Result<equiv::Outcome> run_revert_commit(app::AppState& state, const std::string& path, const std::string& id,
                                         const std::string& author_name, const std::string& author_email);

Result<equiv::Outcome> cherry_pick(app::AppState& state, const std::string& path, const std::string& id,
                                   const std::string& author_name, const std::string& author_email);
Result<equiv::Outcome> revert_commit(app::AppState& state, const std::string& path, const std::string& id,
                                     const std::string& author_name, const std::string& author_email);

}  // namespace morvik::commands
