// Staging and discarding command bodies: the claim around one engine operation.
#include "commands/staging_commands.hpp"

#include "commands/guarded_operation.hpp"
#include "git/discard.hpp"
#include "git/stage.hpp"

namespace morvik::commands {
namespace {

// After a discard that changed something, LFS files would be checked out in place of their
// pointers and lockable files marked read-only again.
// TODO(#29): run the LFS checkout here and append its "git lfs checkout" line; until the LFS
// client exists this step does nothing and adds no line.
Result<equiv::Outcome> lfs_checkout_after_discard(const std::string&, Result<equiv::Outcome> discarded) {
    return discarded;
}

}  // namespace

Result<equiv::Outcome> stage_paths(app::AppState& state, const std::string& path,
                                   const std::vector<std::string>& paths) {
    return run_guarded(*state.jobs, path, [&] { return git::stage(path, paths); });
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
