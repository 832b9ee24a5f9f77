// Kept-reference command bodies.
#include "commands/changes/kept_commands.hpp"

#include "commands/dispatch/guarded_operation.hpp"
#include "commands/follow_ups/submodule_follow_up.hpp"
#include "git/kept/kept_drop.hpp"
#include "git/kept/kept_restore.hpp"

namespace morvik::commands {

// Restores or drops kept references, with one engine call for each command. Restoring goes through
// run_followed for the sake of the submodules, while both drops use run_guarded and have no
// submodule step.
Result<equiv::Outcome> restore_kept(app::AppState& state, const std::string& path,
                                    const std::string& refname) {
    // A restore can move HEAD, so the submodules that were in step follow it.
    return run_followed(state, path, [&] { return git::restore_kept_ref(path, refname); });
}

Result<equiv::Outcome> drop_kept(app::AppState& state, const std::string& path, const std::string& refname) {
    return run_guarded(*state.jobs, path, [&] { return git::drop_kept_ref(path, refname); });
}

Result<equiv::Outcome> drop_kept_many(app::AppState& state, const std::string& path,
                                      const std::vector<std::string>& refnames) {
    // The whole list goes to the engine in one call under one claim, so no other claimed operation
    // can come between two of the drops.
    return run_guarded(*state.jobs, path, [&] { return git::drop_kept_refs(path, refnames); });
}

}  // namespace morvik::commands
