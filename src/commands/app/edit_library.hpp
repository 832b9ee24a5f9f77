// The one road of every library edit: under the library lock, change a copy, write library.json,
// rewrite the generated git configuration, prune the agent rules and save them when that removed
// anything, and only then make the copy the live library.
#pragma once

#include <functional>

#include "app/app_state.hpp"
#include "core/result.hpp"
#include "library/library.hpp"

namespace morvik::commands {

// A change of the working copy; its error is answered and nothing is written.
using LibraryChange = std::function<Status(library::Library&)>;

// The edited library, or the first failure's text: "library lock poisoned", the change's error,
// "agent access lock poisoned" (nothing written), the atomic writer's text, the text of
// apply_git_settings, the agent-access writer's text. An error means that nothing changed: when
// a step after library.json fails, library.json and the generated configuration are put back as
// the live library has them. Should that fail too, the edit is kept and made live (the file holds
// it), and the answer says so after the first failure's text.
Result<library::Library> edit_library(app::AppState& state, const LibraryChange& change);

}  // namespace morvik::commands
