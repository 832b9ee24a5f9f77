// Kept-reference command bodies.
#include "commands/kept_commands.hpp"

#include "commands/guarded_operation.hpp"
#include "git/kept_drop.hpp"
#include "git/kept_restore.hpp"

namespace morvik::commands {

Result<equiv::Outcome> restore_kept(app::AppState& state, const std::string& path,
                                    const std::string& refname) {
    // TODO(#18): a restore can move HEAD, so the submodule states are to be read before it and the
    // submodules that were in step brought along after it, with the LFS checkout; until the
    // follow-up shape exists nothing is done after the restore and its Outcome is answered as is.
    return run_guarded(*state.jobs, path, [&] { return git::restore_kept_ref(path, refname); });
}

Result<equiv::Outcome> drop_kept(app::AppState& state, const std::string& path, const std::string& refname) {
    return run_guarded(*state.jobs, path, [&] { return git::drop_kept_ref(path, refname); });
}

Result<equiv::Outcome> drop_kept_many(app::AppState& state, const std::string& path,
                                      const std::vector<std::string>& refnames) {
    return run_guarded(*state.jobs, path, [&] { return git::drop_kept_refs(path, refnames); });
}

}  // namespace morvik::commands
