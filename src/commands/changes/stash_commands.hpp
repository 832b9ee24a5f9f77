// The stash commands: save, apply or pop (followed up like an operation that changes the work
// tree's recorded submodule commits), drop one or several.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "core/result.hpp"
#include "equiv/outcome.hpp"

namespace morvik::commands {

Result<equiv::Outcome> stash_save(app::AppState& state, const std::string& path, const std::string& message,
                                  bool include_untracked, const std::string& author_name,
                                  const std::string& author_email);

Result<equiv::Outcome> stash_apply(app::AppState& state, const std::string& path, std::uint64_t index,
                                   bool pop);

Result<equiv::Outcome> stash_drop(app::AppState& state, const std::string& path, std::uint64_t index);

Result<equiv::Outcome> stash_drop_many(app::AppState& state, const std::string& path,
                                       const std::vector<std::uint64_t>& indices);

}  // namespace morvik::commands
