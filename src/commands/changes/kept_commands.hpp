// The kept-reference commands: restore one, drop one or several, each a guarded operation.
#pragma once

#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "core/result.hpp"
#include "equiv/outcome.hpp"

namespace morvik::commands {

Result<equiv::Outcome> restore_kept(app::AppState& state, const std::string& path,
                                    const std::string& refname);
Result<equiv::Outcome> drop_kept(app::AppState& state, const std::string& path, const std::string& refname);
Result<equiv::Outcome> drop_kept_many(app::AppState& state, const std::string& path,
                                      const std::vector<std::string>& refnames);

}  // namespace morvik::commands
