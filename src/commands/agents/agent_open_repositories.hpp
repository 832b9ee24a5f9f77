// The repositories open to the agent whose request the calling thread serves.
#pragma once

#include <vector>

#include "app/app_handle.hpp"
#include "app/app_state.hpp"
#include "library/agent_repo_views.hpp"

namespace morvik::commands {

// In library order with their effective rules, the session's extra permissions included when the
// user granted them to this connection (the question may be asked first, on this thread). Empty
// when the library or the rules cannot be read; never fails.
std::vector<library::AgentRepoView> open_repositories(app::AppHandle& app, app::AppState& state);

}  // namespace morvik::commands
