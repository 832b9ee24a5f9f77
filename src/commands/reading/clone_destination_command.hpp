// The folder the clone dialog of a profile suggests for a URL.
#pragma once

#include <string>

#include "app/app_state.hpp"
#include "core/result.hpp"

namespace morvik::commands {

// From the profile's repositories (library order), the user's real HOME (else USERPROFILE) and
// the profile's name, under the library lock; nothing on disk is read. Errors: "library lock poisoned",
// "no profile with id {}".
Result<std::string> clone_destination(app::AppState& state, const std::string& profile_id,
                                      const std::string& url);

}  // namespace morvik::commands
