// The stash command bodies.
#include "commands/changes/stash_commands.hpp"

#include "commands/dispatch/guarded_operation.hpp"
#include "commands/follow_ups/lfs_follow_up_after.hpp"
#include "commands/follow_ups/submodule_follow_up.hpp"
#include "git/stashes/stash.hpp"
#include "lfs/clean_to_pointer.hpp"
#include "lfs/lfs_checkout.hpp"

namespace morvik::commands {

// Saves, applies and drops stashes, taking care of LFS files and submodules on the way. Saving and
// dropping run under run_guarded, while applying uses run_followed. Both saving and applying can
// leave LFS pointers in the work tree, so each has an LFS step after the engine call and under the
// same claim.
Result<equiv::Outcome> stash_save(app::AppState& state, const std::string& path, const std::string& message,
                                  bool include_untracked, const std::string& author_name,
                                  const std::string& author_email) {
    const auto untracked = include_untracked ? git::StashUntracked::Included : git::StashUntracked::Left;
    // The stash's reset writes LFS files back as their pointers.
    return run_guarded(*state.jobs, path, [&] {
        return with_lfs_follow_up(
            path, git::stash(path, message, untracked, author_name, author_email, lfs::lfs_clean_filter()));
    });
}

Result<equiv::Outcome> stash_apply(app::AppState& state, const std::string& path, std::uint64_t index,
                                   bool pop) {
    const auto apply = pop ? git::StashApply::Pop : git::StashApply::Keep;
    // The LFS step sits inside the lambda, so it is done, and its command line is in the Outcome,
    // before run_followed goes on to the submodules.
    return run_followed(state, path, [&]() -> Result<equiv::Outcome> {
        auto applied = git::apply_stash(path, index, apply);
        // A failed apply leaves here, before any pointer is replaced and with the engine's error
        // as the answer.
        if (!applied) return applied;
        // The stash holds LFS files as their pointers, which the apply writes.
        if (auto command = lfs::checkout_changed_pointers(path)) applied->commands.push_back(*command);
        return applied;
    });
}

Result<equiv::Outcome> stash_drop(app::AppState& state, const std::string& path, std::uint64_t index) {
    return run_guarded(*state.jobs, path, [&] { return git::drop_stash(path, index); });
}

Result<equiv::Outcome> stash_drop_many(app::AppState& state, const std::string& path,
                                       const std::vector<std::uint64_t>& indices) {
    // Stash indices are positions that shift: after dropping 1, the old 2 becomes 1, so dropping 1
    // and then 2 one at a time would remove the old 3. That is why the list goes to the engine
    // whole.
    return run_guarded(*state.jobs, path, [&] { return git::drop_stashes(path, indices); });
}

}  // namespace morvik::commands
