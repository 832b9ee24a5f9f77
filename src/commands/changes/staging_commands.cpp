// Staging and discarding command bodies: the claim around one engine operation.
#include "commands/changes/staging_commands.hpp"

#include "commands/dispatch/guarded_operation.hpp"
#include "commands/follow_ups/lfs_follow_up_after.hpp"
#include "git/changes/discard.hpp"
#include "git/changes/stage.hpp"
#include "lfs/clean_to_pointer.hpp"

namespace morvik::commands {

// Stages, unstages or discards paths, each as one engine operation inside run_guarded. The
// discards add an LFS step to the engine's result, and that step is part of the guarded lambda, so
// the claim covers it too.
Result<equiv::Outcome> stage_paths(app::AppState& state, const std::string& path,
                                   const std::vector<std::string>& paths) {
    // The clean filter turns the content of LFS files into pointers, so the index gets the pointer
    // and not the large file.
    return run_guarded(*state.jobs, path, [&] { return git::stage(path, paths, lfs::lfs_clean_filter()); });
}

Result<equiv::Outcome> unstage_paths(app::AppState& state, const std::string& path,
                                     const std::vector<std::string>& paths) {
    return run_guarded(*state.jobs, path, [&] { return git::unstage(path, paths); });
}

// The optional is handed on unopened, which keeps an absent list apart from an empty one: only the
// absent one is defined as every changed path.
Result<equiv::Outcome> discard_changes(app::AppState& state, const std::string& path,
                                       const std::optional<std::vector<std::string>>& paths) {
    // The discard is an argument of with_lfs_follow_up, so it has finished before the LFS step
    // begins.
    return run_guarded(*state.jobs, path,
                       [&] { return with_lfs_follow_up(path, git::discard_paths(path, paths)); });
}

Result<equiv::Outcome> discard_unstaged(app::AppState& state, const std::string& path,
                                        const std::optional<std::vector<std::string>>& paths) {
    // Same shape as discard_changes, with only the engine call changed, so a change to the LFS
    // step belongs in both.
    return run_guarded(*state.jobs, path,
                       [&] { return with_lfs_follow_up(path, git::discard_unstaged_paths(path, paths)); });
}

}  // namespace morvik::commands
