// The merge command bodies.
#include "commands/changes/merge_commands.hpp"

#include "commands/follow_ups/submodule_follow_up.hpp"

namespace morvik::commands {

// Starts or cancels a merge, with the engine call wrapped in run_followed so that the claim and
// the submodule follow-up surround it. merge_into packs its separate arguments into a
// git::MergeRequest for run_merge_into, and abort_merge forwards to run_abort_merge.
Result<equiv::Outcome> run_merge_into(app::AppState& state, const std::string& path,
                                      const git::MergeRequest& request) {
    return run_followed(state, path, [&] { return git::merge(path, request); });
}

Result<equiv::Outcome> merge_into(app::AppState& state, const std::string& path,
                                  const std::optional<std::string>& target, const std::string& source,
                                  const std::string& author_name, const std::string& author_email,
                                  std::optional<bool> start_conflicts, std::optional<bool> no_ff) {
    // The braces fill MergeRequest by position, so their order must match its fields: swapping
    // source with author_name, or the two flags, would still compile. An absent target is passed
    // on as absent.
    return run_merge_into(
        state, path,
        {target, source, author_name, author_email, start_conflicts.value_or(false), no_ff.value_or(false)});
}

Result<equiv::Outcome> run_abort_merge(app::AppState& state, const std::string& path) {
    return run_followed(state, path, [&] { return git::cancel_merge(path); });
}

Result<equiv::Outcome> abort_merge(app::AppState& state, const std::string& path) {
    return run_abort_merge(state, path);
}

}  // namespace morvik::commands
