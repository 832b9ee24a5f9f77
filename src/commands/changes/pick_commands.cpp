// The cherry-pick and revert command bodies.
#include "commands/changes/pick_commands.hpp"

#include "commands/follow_ups/submodule_follow_up.hpp"
#include "git/changes/pick_commit.hpp"

namespace morvik::commands {

// Picks or reverts one commit by its id, then has the submodules follow. The outer commands only
// forward to the run_ functions, where run_followed takes the claim and the lambda makes the
// engine call. The two paths differ in that engine call alone.
Result<equiv::Outcome> run_cherry_pick(app::AppState& state, const std::string& path, const std::string& id,
                                       const std::string& author_name, const std::string& author_email) {
    return run_followed(state, path, [&] { return git::pick_commit(path, id, author_name, author_email); });
}

Result<equiv::Outcome> run_revert_commit(app::AppState& state, const std::string& path, const std::string& id,
                                         const std::string& author_name, const std::string& author_email) {
    // The author's name and email are passed for a revert just as for a pick, in the same order;
    // both are strings, so a swap would still compile.
    return run_followed(state, path, [&] { return git::revert(path, id, author_name, author_email); });
}

Result<equiv::Outcome> cherry_pick(app::AppState& state, const std::string& path, const std::string& id,
                                   const std::string& author_name, const std::string& author_email) {
    // Adds no claim or follow-up of its own, since run_cherry_pick already does both.
    return run_cherry_pick(state, path, id, author_name, author_email);
}

Result<equiv::Outcome> revert_commit(app::AppState& state, const std::string& path, const std::string& id,
                                     const std::string& author_name, const std::string& author_email) {
    return run_revert_commit(state, path, id, author_name, author_email);
}

}  // namespace morvik::commands
