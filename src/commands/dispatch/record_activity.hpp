// The one way an activity entry is written: log_append uses it without an agent, and the agent
// code with the agent's name and number after each of an agent's operations.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/app_handle.hpp"
#include "library/activity_entry.hpp"

namespace morvik::commands {

// Takes from the library (under its lock, released before the activity log's is taken) the
// repository's name, the command lines with the repository's effective Git settings, and every
// SSH key path it holds; appends the entry with those paths blanked; then emits "log-entry" with
// the entry. Answers the entry, or none when a lock was poisoned or the append failed (logged as
// "activity log: {cause}"); never fails the operation it records.
std::optional<library::Entry> record_activity(app::AppHandle& app, const std::string& repo_id,
                                              const std::string& kind, const std::string& text,
                                              const std::vector<std::string>& commands,
                                              const std::optional<library::ActivityAgent>& agent);

}  // namespace morvik::commands
