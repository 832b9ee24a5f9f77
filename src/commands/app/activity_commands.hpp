// The activity log commands: the status log appended by the front end, read page by page,
// cleared by scope, and kept for a chosen number of days. All run on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_handle.hpp"
#include "app/app_state.hpp"
#include "core/result.hpp"
#include "library/activity_log.hpp"

namespace morvik::commands {

// An entry the front end composed, without an agent, through record_activity. Errors: "not a
// log kind: {kind}", "the activity log could not be written".
Result<library::Entry> log_append(app::AppHandle& app, const std::string& repo_id, const std::string& kind,
                                  const std::string& text, const std::vector<std::string>& commands);

// A page of the scope before the entry `before`: `limit` entries (300 when none; 0 counts as 1,
// more than 1000 as 1000). Errors: those of parse_log_scope, "activity log lock poisoned".
Result<library::ActivityPage> log_read(app::AppState& state, const std::string& scope,
                                       const std::optional<std::string>& repo_id,
                                       const std::optional<std::string>& before,
                                       std::optional<std::uint64_t> limit);

// Errors: those of parse_log_scope (before any lock), "activity log lock poisoned", the clear's.
Status log_clear(app::AppState& state, const std::string& scope, const std::optional<std::string>& repo_id);

// Error: "activity log lock poisoned".
Result<std::uint32_t> log_days(app::AppState& state);

// Answers the days now kept. Errors: "activity log lock poisoned", those of ActivityLog::set_days.
Result<std::uint32_t> set_log_days(app::AppState& state, std::uint32_t days);

}  // namespace morvik::commands
