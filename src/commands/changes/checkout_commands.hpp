// The checkout command: the engine's checkout under the claim, with the submodule follow-up.
#pragma once

#include <string>

#include "app/app_state.hpp"
#include "core/result.hpp"
#include "git/changes/checkout.hpp"

namespace morvik::commands {

// Claims the folder, checks the target out and, when that succeeded, runs the follow-up (also
// after a checkout that changed nothing): its command lines go after the checkout's own and its
// message, trimmed, becomes the note.
Result<git::CheckoutOutcome> run_checkout(app::AppState& state, const std::string& path,
                                          const git::CheckoutTarget& target);

Result<git::CheckoutOutcome> checkout(app::AppState& state, const std::string& path,
                                      const git::CheckoutTarget& target);

}  // namespace morvik::commands
