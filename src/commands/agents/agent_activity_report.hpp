// The activity entry of an agent's tool call, and its one-line summary.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "app/app_handle.hpp"

namespace morvik::commands {

// "Fetched.", "Fetched — {parts}" or "Fetched — already up to date." of a fetch summary value.
std::string fetch_summary_text(const nlohmann::json& summary);
// "info" when the first word is "No", "Already" or "Nothing", else "success".
std::string summary_kind(const std::string& summary);

// Records the tool result as the current agent's activity in the repository and emits
// "agent-activity" with it ("repo_id" set).
void report_agent_activity(app::AppHandle& app, const std::string& repo_id, nlohmann::json record);

}  // namespace morvik::commands
