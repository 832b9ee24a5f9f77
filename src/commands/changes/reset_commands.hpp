// The reset command: a hard reset keeps the uncommitted work first and says where.
#pragma once

#include <string>

#include "app/app_state.hpp"
#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "git/kept/kept_refs.hpp"

namespace morvik::commands {

// The reset's message gains "The uncommitted work is kept as {refname}." and the keeping's
// command line goes first.
equiv::Outcome note_kept_work(equiv::Outcome outcome, const git::KeptNote& kept);

// Claims the folder; in mode "hard" keeps the uncommitted work (its failure is the answer and
// nothing is reset; what was kept stays when the reset then fails); resets; follows a success up.
Result<equiv::Outcome> run_reset(app::AppState& state, const std::string& path, const std::string& id,
                                 const std::string& mode);

Result<equiv::Outcome> reset(app::AppState& state, const std::string& path, const std::string& id,
                             const std::string& mode);

}  // namespace morvik::commands
