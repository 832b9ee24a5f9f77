// The reset command body.
#include "commands/changes/reset_commands.hpp"

#include "commands/dispatch/guarded_operation.hpp"
#include "commands/follow_ups/submodule_follow_up.hpp"
#include "git/changes/reset.hpp"
#include "git/kept/kept_refs.hpp"

namespace morvik::commands {

equiv::Outcome note_kept_work(equiv::Outcome outcome, const git::KeptNote& kept) {
    outcome.message = git::with_kept_work_note(outcome.message, kept.refname);
    outcome.commands.insert(outcome.commands.begin(), kept.command);
    return outcome;
}

Result<equiv::Outcome> run_reset(app::AppState& state, const std::string& path, const std::string& id,
                                 const std::string& mode) {
    auto claim = RepositoryClaim::take(*state.jobs, path);
    if (!claim) return fail(claim.error());
    std::optional<git::KeptNote> kept;
    if (auto free = git::reset_lock_files_free(path, mode); !free) return fail(free.error());
    // One stat pass of the work tree serves the keeping and the reset (a failed one: each its own).
    std::optional<git::WorkTreeScan> scan;
    if (mode == "hard") {
        if (auto scanned = git::scan_work_tree_at(path)) scan = std::move(*scanned);
        auto keeping = git::keep_uncommitted_work(path, scan ? &*scan : nullptr);
        if (!keeping) return fail(keeping.error());
        kept = std::move(*keeping);
    }
    const SubmoduleStatesBefore before = read_submodule_states(path);
    auto done = git::reset_branch(path, id, mode, scan ? &*scan : nullptr);
    // The kept work is the only copy of what a reset that failed part way overwrote: say where it is.
    if (!done && kept) return fail(git::with_kept_work_note(done.error(), kept->refname));
    if (!done) return done;
    equiv::Outcome outcome = kept ? note_kept_work(std::move(*done), *kept) : std::move(*done);
    return update_synced_submodules(state, path, before, std::move(outcome));
}

Result<equiv::Outcome> reset(app::AppState& state, const std::string& path, const std::string& id,
                             const std::string& mode) {
    return run_reset(state, path, id, mode);
}

}  // namespace morvik::commands
