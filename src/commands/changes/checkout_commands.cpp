// The checkout command body.
#include "commands/changes/checkout_commands.hpp"

#include "commands/dispatch/guarded_operation.hpp"
#include "commands/follow_ups/submodule_follow_up.hpp"
#include "core/unicode_text.hpp"

namespace morvik::commands {

// Checks out a target and then brings the submodules along. The order matters: claim, read the
// submodule states, check out, then hand those earlier states to the follow-up. The claim is a
// local object that lives until run_checkout returns, so the follow-up runs under it too, and a
// refusal or failed checkout ends the run first.
Result<git::CheckoutOutcome> run_checkout(app::AppState& state, const std::string& path,
                                          const git::CheckoutTarget& target) {
    auto claim = RepositoryClaim::take(*state.jobs, path);
    if (!claim) return fail(claim.error());
    // Has to come before the checkout, since the states from before the move cannot be read
    // afterwards.
    const SubmoduleStatesBefore before = read_submodule_states(path);
    auto checked_out = git::checkout_target(path, target);
    if (!checked_out) return checked_out;
    // Starts from an empty Outcome, so what comes back is merged into the checkout's own result by
    // hand below.
    equiv::Outcome followed = update_synced_submodules(state, path, before, {});
    for (auto& line : followed.commands) checked_out->commands.push_back(std::move(line));
    if (std::string note = trim(followed.message); !note.empty()) checked_out->note = std::move(note);
    return checked_out;
}

Result<git::CheckoutOutcome> checkout(app::AppState& state, const std::string& path,
                                      const git::CheckoutTarget& target) {
    return run_checkout(state, path, target);
}

}  // namespace morvik::commands
