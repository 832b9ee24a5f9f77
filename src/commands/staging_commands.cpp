// Staging and discarding command bodies: the claim around one engine operation.
#include "commands/staging_commands.hpp"

#include "commands/guarded_operation.hpp"
#include "git/discard.hpp"
#include "git/stage.hpp"
#include "lfs/clean_to_pointer.hpp"
#include "lfs/lfs_checkout.hpp"

namespace morvik::commands {
namespace {

// A discard writes LFS files back as their pointer texts: the LFS checkout puts their content back
// from the store and lockable files are marked read-only again. It runs after a failed discard
// too, since that may have rewritten some files already; its line joins a successful outcome.
Result<equiv::Outcome> lfs_checkout_after_discard(const std::string& path, Result<equiv::Outcome> discarded) {
    auto command = lfs::lfs_follow_up(path);
    if (discarded && command) discarded->commands.push_back(*command);
    return discarded;
}

}  // namespace

Result<equiv::Outcome> stage_paths(app::AppState& state, const std::string& path,
                                   const std::vector<std::string>& paths) {
    return run_guarded(*state.jobs, path, [&] { return git::stage(path, paths, lfs::lfs_clean_filter()); });
}

Result<equiv::Outcome> unstage_paths(app::AppState& state, const std::string& path,
                                     const std::vector<std::string>& paths) {
    return run_guarded(*state.jobs, path, [&] { return git::unstage(path, paths); });
}

Result<equiv::Outcome> discard_changes(app::AppState& state, const std::string& path,
                                       const std::optional<std::vector<std::string>>& paths) {
    return run_guarded(*state.jobs, path,
                       [&] { return lfs_checkout_after_discard(path, git::discard_paths(path, paths)); });
}

Result<equiv::Outcome> discard_unstaged(app::AppState& state, const std::string& path,
                                        const std::optional<std::vector<std::string>>& paths) {
    return run_guarded(*state.jobs, path, [&] {
        return lfs_checkout_after_discard(path, git::discard_unstaged_paths(path, paths));
    });
}

}  // namespace morvik::commands
