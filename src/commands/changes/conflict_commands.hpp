// The merge editor's commands: reading a conflicted file, and saving, resolving or taking a side
// of it under the repository's busy claim.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "app/app_state.hpp"
#include "conflicts/conflict_file.hpp"
#include "core/json_nlohmann.hpp"
#include "core/result.hpp"

namespace morvik::commands {

// Reads without a claim: it changes nothing.
Result<conflicts::ConflictFile> conflict_file(const std::string& path, const std::string& file);

// Outcome "Saved {file}." with no command lines; the file stays conflicted.
Result<nlohmann::ordered_json> save_conflict_result(app::AppState& state, const std::string& path,
                                                    const std::string& file, const std::string& content);

// Outcome "Resolved {file}." with the staging's command lines. A failed staging leaves the
// written file in place and the path conflicted.
Result<nlohmann::ordered_json> resolve_conflict(app::AppState& state, const std::string& path,
                                                const std::string& file, const std::string& content);

// Outcome "Resolved {file}: took {side}." with the one command text of taking the side.
Result<nlohmann::ordered_json> take_conflict_side(app::AppState& state, const std::string& path,
                                                  const std::string& file, const std::string& side);

}  // namespace morvik::commands
